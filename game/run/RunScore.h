#pragma once
// The score of one run. Every obstacle passed scores 10 points and every coin 5, each times the
// streak's multiplier. The streak counts the obstacles passed in a row since the run began or
// since its last crash; every 10 of them raise the multiplier by one, up to 4 (so the 11th pass
// in a row scores 20, the 31st and later 40). A crash ends the streak, and a revive goes on from
// a fresh one. The total saturates at the largest 32-bit value, the database's column.
#include <cstdint>

class RunScore {
 public:
  static constexpr int kObstaclePoints = 10;
  static constexpr int kCoinPoints = 5;
  static constexpr int kStreakStep = 10;
  static constexpr int kMaxMultiplier = 4;

  // Each returns the points it added.
  int PassObstacle();
  int Coin();
  // A crash or a revive: the streak starts again.
  void Break() { streak_ = 0; }
  void Reset() { *this = RunScore(); }

  int total() const { return total_; }
  int streak() const { return streak_; }
  int passed() const { return passed_; }
  int coins() const { return coins_; }
  // What the next point scores are multiplied by.
  int multiplier() const;

 private:
  int Add(int points);
  int total_ = 0;
  int streak_ = 0;
  int passed_ = 0;
  int coins_ = 0;
};
