/*
 * Builds and queries a piecewise-linear map from ticks to integer time units. Start sets the units
 * per second and the first segment, Append adds segments whose starting time is computed from the
 * segment before, and ForTrack feeds in the tempo changes that apply to one track. Lookups find a
 * segment by binary search and extend it linearly; Cursor and SampleClock keep a segment in hand,
 * so ticks inside it need no search.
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
  const std::uint64_t ticks = static_cast<std::uint64_t>(std::max(1, h.deltaTicksPerQuarterNote));
  if (h.TimeFormat == MidiTimeFormat::FamesPerSecond) {
    // 29 stands for 29.97 (30000/1001) frames per second.
    const std::uint64_t fps = static_cast<std::uint64_t>(std::max(1, h.framesPerSecond));
    // With 80 ticks a frame at 29, the map has 2,400,000 units per second and a tick is 1001
    // units, so 2400 ticks last exactly 1.001 s.
    map.unitsPerSecond_ = fps == 29 ? 30000 * ticks : fps * ticks;
    map.smpteRate_ = fps == 29 ? 1001 : 1;
  } else {
    // With 480 ticks per quarter this is 480,000,000 units per second; at tempo 500000 a tick is
    // 500,000 units, so 960 ticks make one second.
    map.unitsPerSecond_ = 1000000 * ticks;
  }
  map.secondsPerUnit_ = 1.0 / static_cast<double>(map.unitsPerSecond_);
  if (tempo == 0) tempo = BinaryContentFile::kDefaultTempo;
  map.segments_.push_back({0, 0, map.smpteRate_ ? map.smpteRate_ : tempo, tempo});
  return map;
}

bool TempoMap::Append(std::uint64_t tick, std::uint32_t tempo) {
  // Compared with the last change met, not the last segment: a change that altered nothing made no
  // segment, yet an earlier-tick change arriving after it is still out of order.
  if (tempo == 0 || tick < lastChange_) return false;
  lastChange_ = tick;
  Segment& last = segments_.back();
  const std::uint64_t rate = smpteRate_ ? smpteRate_ : tempo;
  // A change where the last segment starts overwrites it in place. Its units stay right, because
  // they depend only on earlier segments.
  if (tick == last.tick) {
    last.rate = rate;
    last.tempo = tempo;
  } else if (rate != last.rate || tempo != last.tempo) {
    // With SMPTE timing the rate is constant, so a segment added here records only the new tempo
    // and the timeline stays straight.
    segments_.push_back({tick, Advance(last, tick), rate, tempo});
  }
  return true;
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

std::size_t TempoMap::SegmentAt(std::uint64_t tick) const {
  // Finds the first segment that starts after the tick; the one before it holds the tick. Segment
  // 0 starts at tick 0, so the subtraction cannot go below zero.
  auto it = std::upper_bound(segments_.begin(), segments_.end(), tick,
                             [](std::uint64_t t, const Segment& s) { return t < s.tick; });
  return static_cast<std::size_t>(it - segments_.begin()) - 1;
}

std::uint64_t TempoMap::UnitsAt(std::uint64_t tick) const { return Advance(segments_[SegmentAt(tick)], tick); }

std::uint32_t TempoMap::TempoAt(std::uint64_t tick) const { return segments_[SegmentAt(tick)].tempo; }

double TempoMap::UnitsToSecondsSlow(std::uint64_t units) const {
  const std::uint64_t whole = units / unitsPerSecond_;
  const std::uint64_t rest = units % unitsPerSecond_;
  return static_cast<double>(whole) + static_cast<double>(rest) / static_cast<double>(unitsPerSecond_);
}

void TempoMap::Cursor::Seek(std::uint64_t tick) {
  const auto& segs = map_->segments_;
  if (tick < segs[segment_].tick) segment_ = map_->SegmentAt(tick);  // went back: search again
  while (segment_ + 1 < segs.size() && segs[segment_ + 1].tick <= tick) ++segment_;
  const Segment& s = segs[segment_];
  first_ = s.tick;
  next_ = segment_ + 1 < segs.size() ? segs[segment_ + 1].tick : kMax;
  units_ = s.units;
  rate_ = s.rate;
  exactUpTo_ = s.rate > 0 ? (kMax - s.units) / s.rate : kMax;
}

Divider::Divider(std::uint64_t d) {
  __extension__ typedef unsigned __int128 U128;
  if (d <= 1) return;  // 0 is never a divisor here; 1 divides by itself
  // For d = 10 the shift is 4 and top is 16 - 10 = 6. For a power of two top is 0 and the
  // multiplier 1, which leaves operator() with a plain shift.
  shift_ = 64 - __builtin_clzll(d - 1);
  const U128 top = (static_cast<U128>(1) << shift_) - d;
  multiplier_ = static_cast<std::uint64_t>((top << 64) / d + 1);
}

void TempoMap::SampleClock::Enter(std::uint64_t tick) {
  const TempoMap& m = *map_;
  const std::size_t seg = m.SegmentAt(tick);
  const Segment& s = m.segments_[seg];
  first_ = s.tick;
  next_ = seg + 1 < m.segments_.size() ? m.segments_[seg + 1].tick : std::numeric_limits<std::uint64_t>::max();
  __extension__ typedef unsigned __int128 U128;
  const U128 a0 = static_cast<U128>(s.units) * rate_;
  // When the product passes 64 bits, At sends each tick of this segment to Slow and never reads
  // the truncated a0_.
  slow_ = a0 > kMax;
  a0_ = static_cast<std::uint64_t>(a0);
  s_ = s.rate * rate_;  // at most 2^24 * 2^32
  fastUpTo_ = slow_ ? 0 : s_ == 0 ? kMax : (kMax - a0_) / s_;
  divide_ = Divider(m.unitsPerSecond_);
}

std::uint32_t TempoMap::SampleClock::Slow(std::uint64_t tick) const {
  __extension__ typedef unsigned __int128 U128;
  // A 64-bit count times a 32-bit rate stays below 2^96, so the product cannot overflow.
  const U128 q = static_cast<U128>(map_->UnitsAt(tick)) * rate_ / map_->unitsPerSecond_;
  return q >= 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(q);
}
