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

class TempoMap {
 public:
  // The map timing track `track` of `file` (120 bpm, or file.MicroSecondsPerQuarterNote, until the
  // first tempo change).
  static TempoMap ForTrack(const BinaryContentFile& file, std::size_t track);

  std::uint64_t UnitsPerSecond() const { return unitsPerSecond_; }
  // Saturates at the largest 64-bit value (far beyond any song).
  std::uint64_t UnitsAt(std::uint64_t tick) const;
  std::uint32_t TempoAt(std::uint64_t tick) const;  // µs per quarter note in force
  double SecondsAt(std::uint64_t tick) const { return UnitsToSeconds(UnitsAt(tick)); }
  // Whole seconds plus the rest, each exact.
  double UnitsToSeconds(std::uint64_t units) const {
    return static_cast<double>(units / unitsPerSecond_) +
           static_cast<double>(units % unitsPerSecond_) / static_cast<double>(unitsPerSecond_);
  }
  // Audio samples at `rate` per second, rounded down, saturated to 32 bits.
  std::uint32_t SamplesAt(std::uint64_t tick, std::uint32_t rate) const;

 private:
  TempoMap() = default;
  // A map with no change yet, for a file with this header, starting at `tempo` µs per quarter.
  static TempoMap Start(const BinaryContentHeader& header, std::uint32_t tempo);
  // Adds a change at `tick`, which is at or after the last one (a later change at the same tick
  // wins).
  void Append(std::uint64_t tick, std::uint32_t tempo);

  struct Segment {
    std::uint64_t tick;   // first tick of the segment
    std::uint64_t units;  // time at that tick
    std::uint64_t rate;   // units per tick
    std::uint32_t tempo;  // µs per quarter note in force
  };
  // s.units + (tick - s.tick) * s.rate, saturated.
  static std::uint64_t Advance(const Segment& s, std::uint64_t tick);
  const Segment& SegmentAt(std::uint64_t tick) const;

  std::vector<Segment> segments_;  // never empty; segments_[0].tick == 0
  std::uint64_t unitsPerSecond_ = 1;
  std::uint64_t smpteRate_ = 0;  // units per tick with SMPTE timing, whatever the tempo; 0 otherwise
};
