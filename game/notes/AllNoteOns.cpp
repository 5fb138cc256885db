#include "game/notes/AllNoteOns.h"

#include <algorithm>
#include <memory>
#include <span>
#include <utility>

#include "game/notes/BinaryContentFile.h"
#include "game/notes/TempoMap.h"

namespace {

// Runs of note-ons, each in tick order: a track's own (format 0 and 1, one tempo map for all
// tracks, so ticks order the notes of every track) or a copy whose ticks were made units (format 2,
// a map per track).
using Run = std::pair<const NoteEvent*, const NoteEvent*>;

TimedNoteOn Timed(const NoteEvent& n, std::uint64_t units) {
  return {units, 0.0, n.track, n.channel(), n.note, n.velocity};
}

// Merges runs that are each in key order into `out`, the units of each note from `units(key)`.
// A binary min-heap over the runs' heads, each kept with its sort key (key, run) as one 128-bit
// number so that a comparison is one instruction pair and never a pointer away; the top run is
// copied for as long as it stays ahead of every other, so a stretch of one track costs no heap work.
template <class UnitsFn>
void MergeRuns(std::vector<Run>& runs, std::vector<TimedNoteOn>& out, UnitsFn units) {
  __extension__ typedef unsigned __int128 U128;
  struct Entry {
    U128 order;  // key << 32 | run
    std::uint32_t run;
  };
  auto orderOf = [](const NoteEvent* p, std::uint32_t run) { return (static_cast<U128>(p->tick) << 32) | run; };
  std::vector<Entry> heap;
  heap.reserve(runs.size());
  for (std::uint32_t r = 0; r < runs.size(); ++r) heap.push_back({orderOf(runs[r].first, r), r});
  // Takes the entry that moves in by value: stored into the heap and loaded back at once, it would
  // wait on the store.
  auto siftDown = [&heap](std::size_t i, const Entry moving) {
    const std::size_t n = heap.size();
    for (;;) {
      std::size_t child = 2 * i + 1;
      if (child >= n) break;
      if (child + 1 < n && heap[child + 1].order < heap[child].order) ++child;
      if (!(heap[child].order < moving.order)) break;
      heap[i] = heap[child];
      i = child;
    }
    heap[i] = moving;
  };
  for (std::size_t i = heap.size() / 2; i-- > 0;) siftDown(i, heap[i]);
  auto emit = [&](const NoteEvent& n) { out.push_back(Timed(n, units(n.tick))); };
  while (heap.size() > 1) {
    const std::uint32_t r = heap[0].run;
    const U128 rival = heap.size() > 2 && heap[2].order < heap[1].order ? heap[2].order : heap[1].order;
    const NoteEvent* at = runs[r].first;
    const NoteEvent* const end = runs[r].second;
    do {
      emit(*at);
      ++at;
    } while (at != end && orderOf(at, r) < rival);
    runs[r].first = at;
    if (at == end) {
      const Entry last = heap.back();
      heap.pop_back();
      siftDown(0, last);
    } else {
      siftDown(0, Entry{orderOf(at, r), r});
    }
  }
  if (!heap.empty()) {
    const auto& [at, end] = runs[heap[0].run];
    for (const NoteEvent* p = at; p != end; ++p) emit(*p);
  }
}

// The same merge for at most kFew runs whose keys leave 4 bits free: each run's head is kept as
// key << 4 | run, the smallest of them found by a tree of minimums over all kFew (an exhausted run
// holds the largest value), and only the taken run's head changes, all without a branch. Merging
// note by note, as the tracks of a real song do, it beats the heap's unpredictable sift.
constexpr std::size_t kFew = 8;
constexpr std::uint64_t kFewKeyLimit = std::uint64_t{1} << 60;

template <class UnitsFn>
void MergeFewRuns(const std::vector<Run>& runs, std::size_t picks, std::vector<TimedNoteOn>& out, UnitsFn units) {
  constexpr std::uint64_t kDone = ~std::uint64_t{0};
  std::uint64_t head[kFew];
  const NoteEvent* at[kFew];
  const NoteEvent* end[kFew];
  for (std::size_t r = 0; r < kFew; ++r) {
    const bool live = r < runs.size();
    at[r] = live ? runs[r].first : nullptr;
    end[r] = live ? runs[r].second : nullptr;
    head[r] = live ? (at[r]->tick << 4 | r) : kDone;
  }
  const NoteEvent spare{};  // read in place of the note after a run's last
  for (std::size_t i = 0; i < picks; ++i) {
    std::uint64_t m[kFew / 2];
    for (std::size_t k = 0; k < kFew / 2; ++k) m[k] = std::min(head[2 * k], head[2 * k + 1]);
    const std::uint64_t least = std::min(std::min(m[0], m[1]), std::min(m[2], m[3]));
    const std::size_t r = least & 0x0F;
    const NoteEvent* p = at[r];
    out.push_back(Timed(*p, units(p->tick)));
    ++p;
    at[r] = p;
    // Masks rather than conditions, which the compiler would make branches. At a run's end the
    // spare note is read and then not used.
    const bool done = p == end[r];
    const NoteEvent* const next = done ? &spare : p;
    const std::uint64_t fresh = (next->tick << 4 | r) | (std::uint64_t{0} - done);
    for (std::size_t k = 0; k < kFew; ++k) {
      const std::uint64_t taken = std::uint64_t{0} - (k == r);
      head[k] = (fresh & taken) | (head[k] & ~taken);
    }
  }
}
static_assert(kFew == 8, "the tree of minimums in MergeFewRuns takes eight heads");

}  // namespace

std::vector<TimedNoteOn> AllNoteOns(const BinaryContentFile& file) {
  std::vector<TimedNoteOn> out;
  if (!file.IsValid()) return out;
  const std::size_t tracks = file.Tracks.size();
  std::size_t total = 0;
  for (const BinaryContentTrack& t : file.Tracks) total += t.notesPlayed;
  if (total == 0) return out;

  // Each track's note-ons are in time order already, and the reader keeps them apart from the rest:
  // merge the tracks, never sort. A format 2 file times each track with its own map, so its notes
  // are merged by units, in a copy.
  const bool perTrack = file.MidiHeader.MidiFormat == MidiFormat::MultiSong;
  const TempoMap shared = TempoMap::ForTrack(file, 0);
  std::vector<NoteEvent> timed;
  if (perTrack) timed.reserve(total);
  std::vector<Run> runs;
  std::uint64_t maxKey = 0;
  for (std::size_t i = 0; i < tracks; ++i) {
    const std::span<const NoteEvent> ons = file.NoteOns(i);
    if (ons.empty()) continue;
    if (perTrack) {
      const TempoMap map = i == 0 ? shared : TempoMap::ForTrack(file, i);
      TempoMap::Cursor cursor(map);
      const std::size_t from = timed.size();
      for (NoteEvent n : ons) {
        n.tick = cursor.UnitsAt(n.tick);
        timed.push_back(n);
      }
      runs.push_back({timed.data() + from, timed.data() + timed.size()});
    } else {
      runs.push_back({ons.data(), ons.data() + ons.size()});
    }
    maxKey = std::max(maxKey, runs.back().second[-1].tick);  // keys never decrease within a track
  }

  std::size_t picks = 0;
  for (const Run& r : runs) picks += static_cast<std::size_t>(r.second - r.first);
  out.reserve(picks);
  if (runs.size() <= kFew && maxKey < kFewKeyLimit) {
    if (perTrack) {
      MergeFewRuns(runs, picks, out, [](std::uint64_t units) { return units; });
    } else {
      TempoMap::Cursor cursor(shared);
      MergeFewRuns(runs, picks, out, [&cursor](std::uint64_t tick) { return cursor.UnitsAt(tick); });
    }
  } else if (perTrack) {
    MergeRuns(runs, out, [](std::uint64_t units) { return units; });
  } else {
    // Merged by tick, the notes come in time order: one cursor walks the shared map.
    TempoMap::Cursor cursor(shared);
    MergeRuns(runs, out, [&cursor](std::uint64_t tick) { return cursor.UnitsAt(tick); });
  }
  // Seconds in a pass of their own: every map of a file has the same units per second, and a loop
  // of independent conversions keeps the divider busy instead of waiting on it.
  for (TimedNoteOn& n : out) n.seconds = shared.UnitsToSeconds(n.units);
  return out;
}
