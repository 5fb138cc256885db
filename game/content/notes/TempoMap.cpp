/*
 * Converts ticks of a note file into time using whole-number units. ForTrack builds segments in
 * tick order, each with the units elapsed at its start and the units one tick adds. A lookup finds
 * the segment holding a tick and adds the ticks since its start times its rate. Division by
 * unitsPerSecond_ waits until seconds or samples are asked for, so rounding does not build up
 * across tempo changes.
 */
#include "game/content/notes/TempoMap.h"

#include <algorithm>
#include <limits>

#include "game/content/notes/BinaryContentFile.h"

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// An overflow sticks at the largest value, so a huge tick cannot wrap round to an early time.
std::uint64_t MulSat(std::uint64_t a, std::uint64_t b) {
  std::uint64_t r;
  return __builtin_mul_overflow(a, b, &r) ? kMax : r;
}
std::uint64_t AddSat(std::uint64_t a, std::uint64_t b) {
  std::uint64_t r;
  return __builtin_add_overflow(a, b, &r) ? kMax : r;
}

}  // namespace

TempoMap TempoMap::ForTrack(const BinaryContentFile& file, std::size_t track) {
  TempoMap map;
  const BinaryContentHeader& h = file.MidiHeader;
  const bool smpte = h.TimeFormat == MidiTimeFormat::FamesPerSecond;
  const std::uint64_t ticks = static_cast<std::uint64_t>(std::max(1, h.deltaTicksPerQuarterNote));
  std::uint64_t smpteRate = 1;
  if (smpte) {
    // 29 stands for 29.97 (30000/1001) frames per second.
    const std::uint64_t fps = static_cast<std::uint64_t>(std::max(1, h.framesPerSecond));
    if (fps == 29) {
      // One tick lasts 1001 / (30000 * ticks) seconds. At 40 ticks a frame that is 1200000 units a
      // second and 1001 units a tick.
      map.unitsPerSecond_ = 30000 * ticks;
      smpteRate = 1001;
    } else {
      map.unitsPerSecond_ = fps * ticks;
    }
  } else {
    // In these units a tick adds exactly the tempo. With 480 ticks a quarter and a tempo of
    // 500000, a second is 480000000 units, or 960 ticks.
    map.unitsPerSecond_ = 1000000 * ticks;
  }
  const std::uint32_t start = file.MicroSecondsPerQuarterNote > 0 ? file.MicroSecondsPerQuarterNote
                                                                  : BinaryContentFile::kDefaultTempo;
  map.segments_.push_back({0, 0, smpte ? smpteRate : start, start});
  const bool perTrack = h.MidiFormat == MidiFormat::MultiSong;
  for (const TempoChange& t : file.TempoChanges()) {
    // The songs of a MultiSong file keep their own tempos; in other formats a change on any track
    // counts for all.
    if (perTrack && t.track != track) continue;
    const std::uint64_t rate = smpte ? smpteRate : t.microsecondsPerQuarter;
    Segment& last = map.segments_.back();
    if (t.tick == last.tick) {  // a later change at the same tick wins
      last.rate = rate;
      last.tempo = t.microsecondsPerQuarter;
      continue;
    }
    // With frame-based timing the rate stays the same, yet a new tempo still gets a segment so
    // that TempoAt can report it.
    if (rate == last.rate && t.microsecondsPerQuarter == last.tempo) continue;
    map.segments_.push_back({t.tick, Advance(last, t.tick), rate, t.microsecondsPerQuarter});
  }
  return map;
}

// The tick must not lie before the segment's start, because the subtraction is unsigned.
std::uint64_t TempoMap::Advance(const Segment& s, std::uint64_t tick) {
  return AddSat(s.units, MulSat(tick - s.tick, s.rate));
}

std::size_t TempoMap::SegmentAt(std::uint64_t tick) const {
  auto it = std::upper_bound(segments_.begin(), segments_.end(), tick,
                             [](std::uint64_t t, const Segment& s) { return t < s.tick; });
  // The segment before the first later one holds the tick: with starts at 0 and 960, tick 960
  // falls in the second. The segment at tick 0 keeps the index from going below 0.
  return static_cast<std::size_t>(it - segments_.begin()) - 1;
}

std::uint64_t TempoMap::UnitsAt(std::uint64_t tick) const { return Advance(segments_[SegmentAt(tick)], tick); }

std::uint32_t TempoMap::TempoAt(std::uint64_t tick) const { return segments_[SegmentAt(tick)].tempo; }

double TempoMap::UnitsToSeconds(std::uint64_t units) const {
  const std::uint64_t whole = units / unitsPerSecond_;
  const std::uint64_t rest = units % unitsPerSecond_;
  return static_cast<double>(whole) + static_cast<double>(rest) / static_cast<double>(unitsPerSecond_);
}

std::uint32_t TempoMap::UnitsToSamples(std::uint64_t units, std::uint32_t rate) const {
  constexpr std::uint64_t kMax32 = std::numeric_limits<std::uint32_t>::max();
  std::uint64_t product;
  std::uint64_t samples;
  if (!__builtin_mul_overflow(units, std::uint64_t{rate}, &product)) {
    samples = product / unitsPerSecond_;
  } else {
    const std::uint64_t whole = units / unitsPerSecond_;
    // An overflowing product means rate is not 0, so this many seconds already reaches the 32-bit
    // cap. Below it, whole * rate fits in 64 bits.
    if (whole >= kMax32) return static_cast<std::uint32_t>(kMax32);
    samples = whole * rate + (units % unitsPerSecond_) * rate / unitsPerSecond_;
  }
  return static_cast<std::uint32_t>(std::min(samples, kMax32));
}

// Rising ticks only step forward from the last segment, which spares a search on each call.
void TempoMap::Cursor::Seek(std::uint64_t tick) {
  const auto& segs = map_->segments_;
  if (tick < segs[segment_].tick) segment_ = map_->SegmentAt(tick);  // went back: search again
  while (segment_ + 1 < segs.size() && segs[segment_ + 1].tick <= tick) ++segment_;
}

std::uint64_t TempoMap::Cursor::UnitsAt(std::uint64_t tick) {
  Seek(tick);
  return Advance(map_->segments_[segment_], tick);
}

std::uint32_t TempoMap::Cursor::TempoAt(std::uint64_t tick) {
  Seek(tick);
  return map_->segments_[segment_].tempo;
}
