#include "game/notes/AllNoteOns.h"

#include <span>

#include "game/notes/BinaryContentFile.h"
#include "game/notes/MergeRuns.h"
#include "game/notes/TempoMap.h"

std::vector<TimedNoteOn> AllNoteOns(const BinaryContentFile& file) {
  std::vector<TimedNoteOn> out;
  if (!file.IsValid()) return out;

  // Each track's note-ons are in time order already, and the reader keeps them apart from the rest:
  // the tracks are merged, not sorted. One tempo map times every track of a format 0 or 1 file, so
  // ticks order their notes; a format 2 file times each track with its own map, so its notes are
  // ordered by their time in units.
  const bool perTrack = file.MidiHeader.MidiFormat == MidiFormat::MultiSong;
  const TempoMap shared = TempoMap::ForTrack(file, 0);
  std::vector<NoteEvent> ons;
  std::vector<std::size_t> ends;
  for (std::size_t i = 0; i < file.Tracks.size(); ++i) {
    const std::span<const NoteEvent> track = file.NoteOns(i);
    const std::size_t from = ons.size();
    ons.insert(ons.end(), track.begin(), track.end());
    if (perTrack) {
      const TempoMap map = TempoMap::ForTrack(file, i);
      for (std::size_t k = from; k < ons.size(); ++k) ons[k].tick = map.UnitsAt(ons[k].tick);
    }
    ends.push_back(ons.size());
  }
  MergeRuns(ons, std::move(ends), [](const NoteEvent& a, const NoteEvent& b) { return a.tick < b.tick; });

  // Every map of a file has the same units per second: one converts them all to seconds.
  out.reserve(ons.size());
  for (const NoteEvent& n : ons) {
    const std::uint64_t units = perTrack ? n.tick : shared.UnitsAt(n.tick);
    out.push_back({units, shared.UnitsToSeconds(units), n.track, n.channel(), n.note, n.velocity});
  }
  return out;
}
