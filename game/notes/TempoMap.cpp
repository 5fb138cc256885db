#include "game/notes/TempoMap.h"

#include <algorithm>
#include <limits>

#include "game/notes/BinaryContentFile.h"

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

std::uint64_t MulSat(std::uint64_t a, std::uint64_t b) {
  std::uint64_t r;
  return __builtin_mul_overflow(a, b, &r) ? kMax : r;
}
std::uint64_t AddSat(std::uint64_t a, std::uint64_t b) {
  std::uint64_t r;
  return __builtin_add_overflow(a, b, &r) ? kMax : r;
}

}  // namespace

TempoMap TempoMap::Start(const BinaryContentHeader& h, std::uint32_t tempo) {
  TempoMap map;
  const std::uint64_t ticks = static_cast<std::uint64_t>(std::max(1, h.deltaTicksPerQuarterNote));
  if (h.TimeFormat == MidiTimeFormat::FamesPerSecond) {
    // 29 stands for 29.97 (30000/1001) frames per second.
    const std::uint64_t fps = static_cast<std::uint64_t>(std::max(1, h.framesPerSecond));
    map.unitsPerSecond_ = fps == 29 ? 30000 * ticks : fps * ticks;
    map.smpteRate_ = fps == 29 ? 1001 : 1;
  } else {
    map.unitsPerSecond_ = 1000000 * ticks;
  }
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
  if (tick == last.tick) {
    last.rate = rate;
    last.tempo = tempo;
  } else if (rate != last.rate || tempo != last.tempo) {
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

std::uint64_t TempoMap::Advance(const Segment& s, std::uint64_t tick) {
  return AddSat(s.units, MulSat(tick - s.tick, s.rate));
}

std::size_t TempoMap::SegmentAt(std::uint64_t tick) const {
  auto it = std::upper_bound(segments_.begin(), segments_.end(), tick,
                             [](std::uint64_t t, const Segment& s) { return t < s.tick; });
  return static_cast<std::size_t>(it - segments_.begin()) - 1;
}

std::uint64_t TempoMap::UnitsAt(std::uint64_t tick) const { return Advance(segments_[SegmentAt(tick)], tick); }

std::uint32_t TempoMap::TempoAt(std::uint64_t tick) const { return segments_[SegmentAt(tick)].tempo; }

double TempoMap::UnitsToSeconds(std::uint64_t units) const {
  const std::uint64_t whole = units / unitsPerSecond_;
  const std::uint64_t rest = units % unitsPerSecond_;
  return static_cast<double>(whole) + static_cast<double>(rest) / static_cast<double>(unitsPerSecond_);
}

void TempoMap::Cursor::Seek(std::uint64_t tick) {
  const auto& segs = map_->segments_;
  if (tick < segs[segment_].tick) segment_ = map_->SegmentAt(tick);  // went back: search again
  while (segment_ + 1 < segs.size() && segs[segment_ + 1].tick <= tick) ++segment_;
}

std::uint64_t TempoMap::Cursor::UnitsAt(std::uint64_t tick) {
  Seek(tick);
  return Advance(map_->segments_[segment_], tick);
}

void TempoMap::SampleClock::Reset(std::uint64_t tick) {
  const TempoMap& m = *map_;
  const std::size_t seg = m.SegmentAt(tick);
  const Segment& s = m.segments_[seg];
  ups_ = m.unitsPerSecond_;
  tick_ = tick;
  next_ = seg + 1 < m.segments_.size() ? m.segments_[seg + 1].tick : std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t units = Advance(s, tick);
  __extension__ typedef unsigned __int128 U128;
  const U128 product = static_cast<U128>(units) * rate_;
  const U128 q = product / ups_;
  q_ = q > 0xFFFFFFFFull ? 0xFFFFFFFFull : static_cast<std::uint64_t>(q);
  r_ = static_cast<std::uint64_t>(product % ups_);
  const std::uint64_t step = s.rate * rate_;  // at most 2^24 * 2^32
  stepQ_ = step / ups_;
  stepR_ = step % ups_;
  // Saturated units stop moving: so must the clock.
  if (units == std::numeric_limits<std::uint64_t>::max() || q_ == 0xFFFFFFFFull) {
    stepQ_ = 0;
    stepR_ = 0;
  }
}
