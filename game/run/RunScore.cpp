/*
 * Adds up a run's points through one saturating helper, so what a pass or a coin returns is what
 * the total really grew by.
 */
#include "game/run/RunScore.h"

#include <algorithm>
#include <limits>

int RunScore::multiplier() const { return std::min(1 + streak_ / kStreakStep, kMaxMultiplier); }

int RunScore::Add(int points) {
  const int room = std::numeric_limits<int>::max() - total_;
  points = std::min(points, room);
  total_ += points;
  return points;
}

int RunScore::PassObstacle() {
  // Scored before the streak grows, so a pass never counts towards its own multiplier.
  int points = Add(kObstaclePoints * multiplier());
  if (passed_ < std::numeric_limits<int>::max()) ++passed_;
  if (streak_ < std::numeric_limits<int>::max()) ++streak_;
  return points;
}

int RunScore::Coin() {
  if (coins_ < std::numeric_limits<int>::max()) ++coins_;
  return Add(kCoinPoints * multiplier());
}
