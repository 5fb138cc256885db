/*
 * Summarises a MIDI file's notes and timing through the game's reader. Unreadable or damaged input
 * is refused first; then each track's note events are scanned for the latest ending, and that tick
 * becomes seconds once all tracks are in.
 */
#include "tools/songforge/MidiSummary.h"

#include <algorithm>
#include <array>

#include "game/notes/BinaryContentFile.h"
#include "game/notes/TempoMap.h"

namespace songforge {

bool ReadMidiSummary(std::span<const std::uint8_t> bytes, MidiSummary& out, std::string& error) {
  // Cleared first, so a refused file leaves defaults, not an earlier call's figures.
  out = MidiSummary{};
  const BinaryContentFile file(BinaryContentFile::Borrowed{}, bytes, BinaryContentFile::EventStorage::OnRequest);
  if (!file.IsValid()) {
    error = file.Error();
    return false;
  }
  if (!file.Warnings().empty()) {
    error = "damaged:";
    for (const std::string& w : file.Warnings()) error += (error.back() == ':' ? " " : "; ") + w;
    return false;
  }
  out.format = static_cast<int>(file.MidiHeader.MidiFormat);
  out.trackCount = static_cast<int>(file.Tracks.size());
  out.startTempo = file.MicroSecondsPerQuarterNote;
  for (std::size_t t = 0; t < file.Tracks.size(); ++t) {
    out.trackNames.push_back(file.Tracks[t].trackName);
    // A note ends at its release; one never released sounds until its track ends.
    std::array<int, 16 * 128> sounding{};
    for (const NoteEvent& n : file.NoteEvents(t)) {
      // A count, not a flag, since a key can be struck again before its release. Channel 9, key 36
      // uses slot 9 * 128 + 36 = 1188.
      int& open = sounding[n.channel() * 128 + n.note];
      if (n.on) {
        ++open;
        ++out.noteCount;
        out.channelsWithNotes |= static_cast<std::uint16_t>(1u << n.channel());
        out.lastNoteOffTick = std::max(out.lastNoteOffTick, n.tick);
      } else if (open > 0) {
        // Only a release that matches a sounding note gets here; a stray one cannot move the end.
        --open;
        out.lastNoteOffTick = std::max(out.lastNoteOffTick, n.tick);
      }
    }
    if (std::any_of(sounding.begin(), sounding.end(), [](int open) { return open > 0; }))
      out.lastNoteOffTick = std::max(out.lastNoteOffTick, file.Tracks[t].totalTime);
  }
  out.lastNoteOffSeconds = TempoMap::ForTrack(file, 0).SecondsAt(out.lastNoteOffTick);
  return true;
}

}  // namespace songforge
