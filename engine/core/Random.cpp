#include "engine/core/Random.h"

#include <chrono>
#include <random>

namespace engine {
namespace {
std::mt19937_64& Gen() {
  static std::mt19937_64 gen(static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  return gen;
}
}  // namespace

void Random::InitState(uint64_t seed) { Gen().seed(seed); }

float Random::value() {
  // 24 random bits give every float in [0, 1] on an even grid, both ends included.
  uint64_t bits = Gen()() >> 40;
  return static_cast<float>(bits) / static_cast<float>((1u << 24) - 1);
}

float Random::Range(float min, float max) { return min + (max - min) * value(); }

int Random::Range(int min, int max) {
  if (max <= min) return min;
  std::uniform_int_distribution<int64_t> d(min, static_cast<int64_t>(max) - 1);
  return static_cast<int>(d(Gen()));
}

}  // namespace engine
