#pragma once
// Exact conversion from ticks to time. Time is kept as an integer count of "units" with a fixed
// number of units per second, so nothing is ever accumulated in floating point:
//   ticks per quarter note: one unit is 1/tpq µs, a tick at tempo T (µs per quarter) is T units;
//   SMPTE: one unit is one tick (1001 units per tick at 29.97 frames per second).
// One map serves every track of a format 0 or 1 file (tempo changes from any track apply to all);
// each track of a format 2 file is a sequence of its own with its own tempo changes.
#include <cstdint>
#include <vector>

class BinaryContentFile;
struct BinaryContentHeader;

// floor(n / d) for any 64-bit n by a divisor fixed in advance, as a multiplication and shifts
// (the round-up method of Granlund and Montgomery): a division instruction costs ten times more.
class Divider {
 public:
  explicit Divider(std::uint64_t d);
  std::uint64_t operator()(std::uint64_t n) const {
    __extension__ typedef unsigned __int128 U128;
    if (shift_ == 0) return n;  // d == 1
    const auto t = static_cast<std::uint64_t>((static_cast<U128>(multiplier_) * n) >> 64);
    return (t + ((n - t) >> 1)) >> (shift_ - 1);
  }

 private:
  std::uint64_t multiplier_ = 0;
  int shift_ = 0;  // ceil(log2 d)
};

class TempoMap {
 public:
  // The map timing track `track` of `file` (120 bpm, or file.MicroSecondsPerQuarterNote, until the
  // first tempo change).
  static TempoMap ForTrack(const BinaryContentFile& file, std::size_t track);

  // A map with no change yet, for a file with this header, starting at `tempo` µs per quarter.
  static TempoMap Start(const BinaryContentHeader& header, std::uint32_t tempo);
  // Adds a change at `tick` (a later change at the same tick wins). Changes must come in tick
  // order: returns false, changing nothing, for one before the last change.
  bool Append(std::uint64_t tick, std::uint32_t tempo);

  std::uint64_t UnitsPerSecond() const { return unitsPerSecond_; }
  // Saturates at the largest 64-bit value (far beyond any song).
  std::uint64_t UnitsAt(std::uint64_t tick) const;
  std::uint32_t TempoAt(std::uint64_t tick) const;  // µs per quarter note in force
  double SecondsAt(std::uint64_t tick) const { return UnitsToSeconds(UnitsAt(tick)); }
  // Whole seconds plus the rest, each exact. The quotient comes from a floating-point estimate
  // (off by at most one this far below 2^62 units) put right by the remainder: an integer
  // division was the costliest step of timing a note.
  double UnitsToSeconds(std::uint64_t units) const {
    if (units >= (std::uint64_t{1} << 52)) return UnitsToSecondsSlow(units);
    const auto ups = static_cast<std::int64_t>(unitsPerSecond_);
    auto whole = static_cast<std::int64_t>(static_cast<double>(static_cast<std::int64_t>(units)) * secondsPerUnit_);
    std::int64_t rest = static_cast<std::int64_t>(units) - whole * ups;
    if (rest < 0) {
      rest += ups;
      --whole;
    } else if (rest >= ups) {
      rest -= ups;
      ++whole;
    }
    return static_cast<double>(whole) + static_cast<double>(rest) / static_cast<double>(ups);
  }

  // Audio samples at `rate` per second (rounded down, saturated to 32 bits) for ticks that mostly
  // increase (events of one track): exact, and without a division instruction per tick. Inside a
  // segment the time is linear in the tick, and the division by the map's units per second is a
  // multiplication by its precomputed reciprocal (exact for every 64-bit dividend). No step depends
  // on the one before. Call Invalidate() after appending to the map.
  class SampleClock {
   public:
    SampleClock(const TempoMap& map, std::uint32_t rate) : map_(&map), rate_(rate) {}
    std::uint32_t At(std::uint64_t tick) {
      if (tick < first_ || tick >= next_) Enter(tick);
      const std::uint64_t d = tick - first_;
      if (slow_ || d > fastUpTo_) return Slow(tick);
      const std::uint64_t q = divide_(a0_ + d * s_);
      return q >= 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(q);
    }
    void Invalidate() { next_ = 0; }

   private:
    void Enter(std::uint64_t tick);
    std::uint32_t Slow(std::uint64_t tick) const;
    const TempoMap* map_;
    std::uint32_t rate_;
    std::uint64_t first_ = 0;     // first tick of the segment in hand
    std::uint64_t next_ = 0;      // first tick of the next one
    std::uint64_t a0_ = 0;        // units at first_ times the rate
    std::uint64_t s_ = 0;         // units per tick times the rate
    std::uint64_t fastUpTo_ = 0;  // ticks past first_ for which a0_ + d * s_ fits 64 bits
    bool slow_ = true;            // a0_ itself does not fit
    Divider divide_{1};
  };

  // Walks a map for ticks that never decrease (events of one track), in constant time per step.
  class Cursor {
   public:
    explicit Cursor(const TempoMap& map) : map_(&map) { Seek(0); }
    std::uint64_t UnitsAt(std::uint64_t tick) {
      if (tick < first_ || tick >= next_) Seek(tick);
      // Within the segment: no saturation to check up to exactUpTo_.
      if (tick - first_ <= exactUpTo_) return units_ + (tick - first_) * rate_;
      return ~std::uint64_t{0};
    }

   private:
    void Seek(std::uint64_t tick);
    const TempoMap* map_;
    std::uint64_t first_ = 0, next_ = 0, units_ = 0, rate_ = 0, exactUpTo_ = 0;
    std::size_t segment_ = 0;
  };

 private:
  TempoMap() = default;
  struct Segment {
    std::uint64_t tick;   // first tick of the segment
    std::uint64_t units;  // time at that tick
    std::uint64_t rate;   // units per tick
    std::uint32_t tempo;  // µs per quarter note in force
  };
  // s.units + (tick - s.tick) * s.rate, saturated.
  static std::uint64_t Advance(const Segment& s, std::uint64_t tick) {
    std::uint64_t product;
    std::uint64_t sum;
    if (__builtin_mul_overflow(tick - s.tick, s.rate, &product) || __builtin_add_overflow(s.units, product, &sum))
      return ~std::uint64_t{0};
    return sum;
  }
  std::size_t SegmentAt(std::uint64_t tick) const;
  double UnitsToSecondsSlow(std::uint64_t units) const;

  std::vector<Segment> segments_;  // never empty; segments_[0].tick == 0
  std::uint64_t unitsPerSecond_ = 1;
  double secondsPerUnit_ = 1.0;   // 1 / unitsPerSecond_, for quotients that are then made exact
  std::uint64_t lastChange_ = 0;  // tick of the last change appended
  std::uint64_t smpteRate_ = 0;   // units per tick with SMPTE timing, whatever the tempo; 0 otherwise
};
