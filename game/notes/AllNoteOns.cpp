#include "game/notes/AllNoteOns.h"

#include <algorithm>

#include "game/notes/BinaryContentFile.h"
#include "game/notes/TempoMap.h"

std::vector<TimedNoteOn> AllNoteOns(const BinaryContentFile& file) {
  std::vector<TimedNoteOn> out;
  if (!file.IsValid()) return out;
  std::size_t total = 0;
  for (const BinaryContentTrack& t : file.Tracks) total += t.notesPlayed;
  out.reserve(total);
  const bool perTrack = file.MidiHeader.MidiFormat == MidiFormat::MultiSong;
  const TempoMap shared = TempoMap::ForTrack(file, 0);
  for (std::size_t i = 0; i < file.Tracks.size(); ++i) {
    const TempoMap own = perTrack ? TempoMap::ForTrack(file, i) : shared;
    TempoMap::Cursor cursor(own);
    EventList read;
    if (!file.HoldsEvents()) read = file.TrackEvents(i);
    for (const BinaryContentEvent& ev : file.HoldsEvents() ? file.Tracks[i].midiEvents : read) {
      if (ev.midiChannelEvent != MidiChannelEvent::Note_On) continue;
      TimedNoteOn n;
      n.units = cursor.UnitsAt(ev.deltaTimeFromStart);
      n.seconds = own.UnitsToSeconds(n.units);
      n.track = static_cast<std::uint32_t>(i);
      n.channel = ev.channel;
      n.note = ev.parameter1;
      n.velocity = ev.parameter2;
      out.push_back(n);
    }
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const TimedNoteOn& a, const TimedNoteOn& b) { return a.units < b.units; });
  return out;
}
