#include "game/notes/AllNoteOns.h"

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <utility>

#include "game/notes/BinaryContentFile.h"
#include "game/notes/TempoMap.h"

namespace {

// A run of note-ons in tick order: a track's own (format 0 and 1, one tempo map for all tracks, so
// ticks order the notes of every track), a copy whose ticks were made units (format 2, a map per
// track), or adjacent runs merged.
struct Run {
  const NoteEvent* begin;
  const NoteEvent* end;
  std::size_t size() const { return static_cast<std::size_t>(end - begin); }
};

// Merges the adjacent runs a and b into `out`, stable: of two notes at the same tick, a's comes
// first. From both ends at once: the front takes the smaller head, the back the larger tail, each
// its half, two chains of work that do not wait on each other. Which note goes is chosen by
// selecting a pointer, not by a branch: the choice is as good as random.
void MergeTwo(Run a, Run b, NoteEvent* out) {
  const std::size_t n = a.size() + b.size();
  NoteEvent* front = out;
  NoteEvent* const half = out + (n - n / 2);  // the front fills [out, half), the back [half, out + n)
  NoteEvent* back = out + n;
  const NoteEvent* fa = a.begin;  // the front's next of each run
  const NoteEvent* fb = b.begin;
  const NoteEvent* ea = a.end;  // one past the back's next of each run
  const NoteEvent* eb = b.end;
  // Both sides while each run still has a note for each of them.
  while (front != half && fa != a.end && fb != b.end && ea != a.begin && eb != b.begin) {
    const bool fromB = fb->tick < fa->tick;
    *front++ = *(fromB ? fb : fa);
    fa += !fromB;
    fb += fromB;
    if (back == half) break;
    const bool lastA = eb[-1].tick < ea[-1].tick;
    *--back = lastA ? ea[-1] : eb[-1];
    ea -= lastA;
    eb -= !lastA;
  }
  // Then each side on its own, taking only what the other has not: the front takes the smallest
  // half, the back the rest.
  while (front != half) {
    const bool fromB = fa == ea || (fb != eb && fb->tick < fa->tick);
    *front++ = *(fromB ? fb : fa);
    fa += !fromB;
    fb += fromB;
  }
  while (back != half) {
    const bool lastA = ea != fa && (eb == fb || eb[-1].tick < ea[-1].tick);
    *--back = lastA ? ea[-1] : eb[-1];
    ea -= lastA;
    eb -= !lastA;
  }
}

// Merges the runs (in track order) into one, stable: notes at the same tick keep run order, then
// file order. Adjacent runs are merged two at a time, the pair with the fewest notes first, so a
// busy track is copied as few times as can be. Merged runs go to three scratch areas of `picks`
// notes each, at the offset of their first note among all runs: a merge writes to an area neither
// of its runs is in.
Run MergeAll(std::vector<Run> runs, std::size_t picks, std::unique_ptr<NoteEvent[]>& scratch) {
  if (runs.size() == 1) return runs[0];
  scratch.reset(new NoteEvent[3 * picks]);  // left uninitialised: every note is written before it is read
  std::vector<std::size_t> offset(runs.size());
  std::vector<int> area(runs.size(), -1);  // -1: still where the reader keeps it
  for (std::size_t r = 0, at = 0; r < runs.size(); at += runs[r].size(), ++r) offset[r] = at;
  while (runs.size() > 1) {
    std::size_t pair = 0;
    for (std::size_t g = 1; g + 1 < runs.size(); ++g) {
      if (runs[g].size() + runs[g + 1].size() < runs[pair].size() + runs[pair + 1].size()) pair = g;
    }
    int to = 0;
    while (to == area[pair] || to == area[pair + 1]) ++to;
    NoteEvent* const out = scratch.get() + static_cast<std::size_t>(to) * picks + offset[pair];
    const std::size_t size = runs[pair].size() + runs[pair + 1].size();
    MergeTwo(runs[pair], runs[pair + 1], out);
    runs[pair] = {out, out + size};
    area[pair] = to;
    const auto gone = static_cast<std::ptrdiff_t>(pair + 1);
    runs.erase(runs.begin() + gone);
    area.erase(area.begin() + gone);
    offset.erase(offset.begin() + gone);
  }
  return runs[0];
}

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
  std::size_t picks = 0;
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
    picks += ons.size();
  }

  std::unique_ptr<NoteEvent[]> scratch;
  const Run merged = MergeAll(std::move(runs), picks, scratch);
  out.reserve(picks);
  auto timedOn = [](const NoteEvent& n, std::uint64_t units) {
    return TimedNoteOn{units, 0.0, n.track, n.channel(), n.note, n.velocity};
  };
  if (perTrack) {
    for (const NoteEvent* n = merged.begin; n != merged.end; ++n) out.push_back(timedOn(*n, n->tick));
  } else {
    // In time order: one cursor walks the shared map.
    TempoMap::Cursor cursor(shared);
    for (const NoteEvent* n = merged.begin; n != merged.end; ++n) out.push_back(timedOn(*n, cursor.UnitsAt(n->tick)));
  }
  // Seconds in a pass of their own: every map of a file has the same units per second, and a loop
  // of independent conversions keeps the divider busy instead of waiting on it.
  for (TimedNoteOn& n : out) n.seconds = shared.UnitsToSeconds(n.units);
  return out;
}
