/*
 * Builds a list of constant-tempo segments and answers time queries from it. ForTrack calls Start
 * for the first segment, then Append for each tempo change in tick order; each new segment stores
 * the time already reached at its first tick. A query finds its segment by binary search and
 * extends it with Advance, so the cost does not grow with the tick distance.
 */
#include "game/notes/TempoMap.h"

#include <algorithm>
#include <limits>

#include "game/notes/BinaryContentFile.h"

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

}  // namespace

TempoMap TempoMap::Start(const BinaryContentHeader& h, std::uint32_t tempo) {
  TempoMap map;
  // At least 1, because unitsPerSecond_ is built from it and later divides.
  const std::uint64_t ticks = static_cast<std::uint64_t>(std::max(1, h.deltaTicksPerQuarterNote));
  if (h.TimeFormat == MidiTimeFormat::FamesPerSecond) {
    // 29 stands for 29.97 (30000/1001) frames per second.
    const std::uint64_t fps = static_cast<std::uint64_t>(std::max(1, h.framesPerSecond));
    map.unitsPerSecond_ = fps == 29 ? 30000 * ticks : fps * ticks;
    map.smpteRate_ = fps == 29 ? 1001 : 1;
  } else {
    // With 480 ticks per quarter this is 480000000 units a second. At 500000 µs per quarter a tick
    // is 500000 units, so 960 ticks make exactly one second.
    map.unitsPerSecond_ = 1000000 * ticks;
  }
  if (tempo == 0) tempo = BinaryContentFile::kDefaultTempo;
  map.segments_.push_back({0, 0, map.smpteRate_ ? map.smpteRate_ : tempo, tempo});
  return map;
}

void TempoMap::Append(std::uint64_t tick, std::uint32_t tempo) {
  Segment& last = segments_.back();
  const std::uint64_t rate = smpteRate_ ? smpteRate_ : tempo;
  if (tick == last.tick) {
    // The units stay as they are: time up to this tick does not depend on the rate after it.
    last.rate = rate;
    last.tempo = tempo;
  } else if (rate != last.rate || tempo != last.tempo) {
    // Under SMPTE timing the rate is constant, yet a new tempo still gets a segment so that
    // TempoAt can report it.
    segments_.push_back({tick, Advance(last, tick), rate, tempo});
  }
}

TempoMap TempoMap::ForTrack(const BinaryContentFile& file, std::size_t track) {
  TempoMap map = Start(file.MidiHeader, file.MicroSecondsPerQuarterNote);
  const bool perTrack = file.MidiHeader.MidiFormat == MidiFormat::MultiSong;
  for (const TempoChange& t : file.TempoChanges()) {
    if (perTrack && t.track != track) continue;
    map.Append(t.tick, t.microsecondsPerQuarter);  // sorted by tick: always in order
  }
  return map;
}

std::uint64_t TempoMap::Advance(const Segment& s, std::uint64_t tick) {
  std::uint64_t product;
  std::uint64_t sum;
  if (__builtin_mul_overflow(tick - s.tick, s.rate, &product) || __builtin_add_overflow(s.units, product, &sum))
    return kMax;
  return sum;
}

const TempoMap::Segment& TempoMap::SegmentAt(std::uint64_t tick) const {
  auto it = std::upper_bound(segments_.begin(), segments_.end(), tick,
                             [](std::uint64_t t, const Segment& s) { return t < s.tick; });
  // The first segment starts at tick 0, so upper_bound never returns begin(). A tick equal to a
  // segment's first tick belongs to that segment.
  return *(it - 1);
}

std::uint64_t TempoMap::UnitsAt(std::uint64_t tick) const { return Advance(SegmentAt(tick), tick); }

std::uint32_t TempoMap::TempoAt(std::uint64_t tick) const { return SegmentAt(tick).tempo; }

std::uint32_t TempoMap::SamplesAt(std::uint64_t tick, std::uint32_t rate) const {
  constexpr std::uint64_t kMax32 = 0xFFFFFFFF;
  const std::uint64_t units = UnitsAt(tick);
  std::uint64_t scaled;
  std::uint64_t samples;
  if (!__builtin_mul_overflow(units, rate, &scaled)) {
    samples = scaled / unitsPerSecond_;
  } else {
    // floor(units * rate / ups) as whole seconds and the rest, without a wider type.
    const std::uint64_t whole = units / unitsPerSecond_;
    if (whole > kMax32) return kMax32;
    // With whole at most 32 bits, whole * rate fits in 64.
    samples = whole * rate + units % unitsPerSecond_ * rate / unitsPerSecond_;
  }
  return static_cast<std::uint32_t>(std::min(samples, kMax32));
}
