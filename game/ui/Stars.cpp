/*
 * Counts the thresholds reached: 0.65 gives two stars, a nonpositive length none.
 */
#include "game/ui/Stars.h"

int StarsFor(float time, float length) { return StarsForShare(length > 0 ? time / length : 0.0f); }

int StarsForShare(float f) {
  int stars = 0;
  for (float share : kStarShares) stars += f >= share ? 1 : 0;
  return stars;
}
