#pragma once
// The global uniform random source. Seeded from the clock at start-up unless a seed is given
// (tests and --seed make runs repeatable).
#include <cstdint>

namespace engine {

class Random {
 public:
  static void InitState(uint64_t seed);
  // Float in [min, max] (inclusive, as the game expects of ranges of floats).
  static float Range(float min, float max);
  // Integer in [min, max) (exclusive upper bound); min when max <= min.
  static int Range(int min, int max);
  static float value();  // [0, 1]
};

}  // namespace engine
