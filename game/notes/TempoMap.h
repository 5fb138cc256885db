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
  double UnitsToSeconds(std::uint64_t units) const;

  // Audio samples at `rate` per second (rounded down, saturated to 32 bits) for ticks that mostly
  // increase (events of one track): exact, without a division per step, the remainder being carried
  // from one tick to the next. Call Invalidate() after appending to the map.
  class SampleClock {
   public:
    SampleClock(const TempoMap& map, std::uint32_t rate) : map_(&map), rate_(rate) {}
    std::uint32_t At(std::uint64_t tick) {
      if (tick < tick_ || tick >= next_) {
        Reset(tick);
      } else if (tick != tick_) {
        const std::uint64_t d = tick - tick_;
        tick_ = tick;
        // d * stepR stays far below 2^64 for any delta a track can hold (2^28 * 2^35).
        q_ += d * stepQ_;
        r_ += d * stepR_;
        if (r_ >= ups_) {
          q_ += r_ / ups_;
          r_ %= ups_;
        }
      }
      return q_ >= 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(q_);
    }
    void Invalidate() { next_ = 0; }

   private:
    void Reset(std::uint64_t tick);
    const TempoMap* map_;
    std::uint32_t rate_;
    std::uint64_t tick_ = 0;
    std::uint64_t next_ = 0;  // first tick of the next segment: steps stay below it
    std::uint64_t q_ = 0, r_ = 0, stepQ_ = 0, stepR_ = 0, ups_ = 1;
  };

  // Walks a map for ticks that never decrease (events of one track), in constant time per step.
  class Cursor {
   public:
    explicit Cursor(const TempoMap& map) : map_(&map) {}
    std::uint64_t UnitsAt(std::uint64_t tick);

   private:
    void Seek(std::uint64_t tick);
    const TempoMap* map_;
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
  static std::uint64_t Advance(const Segment& s, std::uint64_t tick);
  std::size_t SegmentAt(std::uint64_t tick) const;

  std::vector<Segment> segments_;  // never empty; segments_[0].tick == 0
  std::uint64_t unitsPerSecond_ = 1;
  std::uint64_t lastChange_ = 0;  // tick of the last change appended
  std::uint64_t smpteRate_ = 0;   // units per tick with SMPTE timing, whatever the tempo; 0 otherwise
};
