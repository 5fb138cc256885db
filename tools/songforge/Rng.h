#pragma once
// The composer's random source: SplitMix64 with its own range helpers, so a seed gives the same
// song on every compiler and standard library (std distributions are not portable).
#include <cstdint>
#include <span>

namespace songforge {

class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}

  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1).
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  // Uniform integer in [lo, hi].
  int Range(int lo, int hi) {
    if (hi <= lo) return lo;
    return lo + static_cast<int>(Next() % static_cast<uint64_t>(hi - lo + 1));
  }
  bool Chance(double p) { return Unit() < p; }
  // Index picked with the given relative weights.
  int Weighted(std::span<const double> weights) {
    double total = 0;
    for (double w : weights) total += w;
    double r = Unit() * total;
    for (size_t i = 0; i < weights.size(); ++i) {
      if (r < weights[i]) return static_cast<int>(i);
      r -= weights[i];
    }
    return static_cast<int>(weights.size()) - 1;
  }
  // A new generator derived from this seed and a label, for independent streams per part.
  Rng Fork(uint64_t label) const { return Rng(state_ ^ (label * 0xD6E8FEB86659FD93ull)); }

 private:
  uint64_t state_;
};

}  // namespace songforge
