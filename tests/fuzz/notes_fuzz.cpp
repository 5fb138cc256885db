// libFuzzer entry for the note-file reader and the note generator. Built by scripts/fuzz-notes.sh.
// Besides the sanitizers' checks it holds the generator to its contract: a list for every tab,
// ascending, with finite times, or an error message.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "game/notes/AllNoteOns.h"
#include "game/notes/BinaryContentFile.h"
#include "game/notes/ContentNoteGenerator.h"
#include "game/notes/TempoMap.h"

namespace {
// Stops the process on the spot, which libFuzzer reports as a crash together with the input.
// Unlike assert, it stays active in builds with NDEBUG.
void Check(bool ok) {
  if (!ok) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  BinaryContentFile file(std::span<const std::uint8_t>(data, size));
  // The generator's read, with events on request, learns the same and gives the same events.
  const BinaryContentFile lazy(std::span<const std::uint8_t>(data, size), BinaryContentFile::EventStorage::OnRequest);
  Check(lazy.IsValid() == file.IsValid() && lazy.Error() == file.Error() && lazy.Warnings() == file.Warnings());
  if (!file.IsValid()) {
    // A rejected input must carry a message. Returning 0 still lets libFuzzer keep it in the
    // corpus, so the error paths get explored as well.
    Check(!file.Error().empty());
    return 0;
  }
  Check(lazy.Tracks.size() == file.Tracks.size());
  for (std::size_t t = 0; t < file.Tracks.size(); ++t) {
    const EventList& a = file.Tracks[t].midiEvents;
    const EventList b = lazy.TrackEvents(t);
    // The sizes are compared first: Check does not return on a mismatch, so b[i] below stays
    // within range.
    Check(a.size() == b.size() && lazy.Tracks[t].notesPlayed == file.Tracks[t].notesPlayed &&
          lazy.Tracks[t].channelOnsets == file.Tracks[t].channelOnsets &&
          lazy.Tracks[t].channelTopPitchSum == file.Tracks[t].channelTopPitchSum &&
          lazy.Tracks[t].totalTime == file.Tracks[t].totalTime && lazy.Tracks[t].trackName == file.Tracks[t].trackName);
    for (std::size_t i = 0; i < a.size(); ++i) {
      // Each object may hold the bytes at its own address, so Parameters are compared by their
      // offset from the start of Bytes(). Empty ones are skipped, since their pointer need not lie
      // inside those bytes.
      Check(a[i].sampleTime == b[i].sampleTime && a[i].deltaTime == b[i].deltaTime &&
            a[i].deltaTimeFromStart == b[i].deltaTimeFromStart && a[i].midiMetaEvent == b[i].midiMetaEvent &&
            a[i].midiChannelEvent == b[i].midiChannelEvent && a[i].parameter1 == b[i].parameter1 &&
            a[i].parameter2 == b[i].parameter2 && a[i].channel == b[i].channel && a[i].status == b[i].status &&
            a[i].Parameters.size() == b[i].Parameters.size() &&
            (a[i].Parameters.empty() ||
             a[i].Parameters.data() - file.Bytes().data() == b[i].Parameters.data() - lazy.Bytes().data()));
    }
  }
  {
    const ContentNoteGenerator::Result a = ContentNoteGenerator::Generate(file, NoteTab::Easy);
    const ContentNoteGenerator::Result b = ContentNoteGenerator::Generate(lazy, NoteTab::Easy);
    // Both results have notes or both lack them, which lets the block below dereference b.notes
    // after testing a.notes alone.
    Check(a.error == b.error && (a.notes == nullptr) == (b.notes == nullptr));
    if (a.notes) {
      Check(a.notes->size() == b.notes->size() && a.bpm == b.bpm);
      for (std::size_t i = 0; i < a.notes->size(); ++i) {
        Check((*a.notes)[i].timeAppear == (*b.notes)[i].timeAppear &&
              (*a.notes)[i].duration == (*b.notes)[i].duration && (*a.notes)[i].nodeID == (*b.notes)[i].nodeID &&
              (*a.notes)[i].type == (*b.notes)[i].type);
      }
    }
  }
  Check(file.Warnings().size() <= BinaryContentFile::kMaxWarnings + 1);
  // Every event's sample time is the exact one through its track's tempo map.
  __extension__ typedef unsigned __int128 U128;
  // In a MultiSong file each track is timed by its own tempo map; in the other formats all tracks
  // go by the map of track 0.
  const bool perTrack = file.MidiHeader.MidiFormat == MidiFormat::MultiSong;
  const TempoMap shared = TempoMap::ForTrack(file, 0);
  for (std::size_t t = 0; t < file.Tracks.size(); ++t) {
    const TempoMap map = perTrack ? TempoMap::ForTrack(file, t) : shared;
    for (const BinaryContentEvent& e : file.Tracks[t].midiEvents) {
      // The product is formed in 128 bits so that a late event cannot wrap it before the division.
      // The division drops the fraction: 7.9 samples become 7.
      const U128 exact =
          static_cast<U128>(map.UnitsAt(e.deltaTimeFromStart)) * BinaryContentEvent::kSampleRate / map.UnitsPerSecond();
      // Saturates where the result no longer fits 32 bits: 0x100000000 becomes 0xFFFFFFFF, not 0.
      const std::uint32_t expected = exact > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(exact);
      Check(e.sampleTime == expected);
    }
  }
  for (int tab = 0; tab <= 4; tab += 2) {
    const ContentNoteGenerator::Result r = ContentNoteGenerator::Generate(file, static_cast<NoteTab>(tab));
    // An error is a valid outcome for one tab and leaves the others to be checked.
    if (!r.error.empty()) continue;
    Check(r.notes && !r.notes->empty());
    Check(std::isfinite(r.bpm) && r.bpm > 0);
    float previous = 0.0f;
    for (const NoteData& n : *r.notes) {
      // previous starts at 0, so a negative first time fails. Equal times pass: 1.0, 1.0, 1.5 is
      // accepted, 1.0, 0.9 is not.
      Check(std::isfinite(n.timeAppear) && n.timeAppear >= previous);
      Check(std::isfinite(n.duration) && n.duration >= 0);
      Check(n.stringIndex >= 0 && n.stringIndex < 4);
      previous = n.timeAppear;
    }
  }
  // The note-ons kept apart are the sounding note events, in order, each naming its track.
  for (std::size_t t = 0; t < file.Tracks.size(); ++t) {
    const std::span<const NoteEvent> notes = lazy.NoteEvents(t);
    const std::span<const NoteEvent> on = lazy.NoteOns(t);
    // k is the place in `on` of the next sounding note. For the events on, off, on it ends at 2,
    // and on.size() and notesPlayed must then be 2 as well.
    std::size_t k = 0;
    for (const NoteEvent& n : notes) {
      Check(n.track == t);
      if (!n.on) continue;
      Check(k < on.size() && on[k].tick == n.tick && on[k].note == n.note && on[k].velocity == n.velocity &&
            on[k].status == n.status && on[k].on && on[k].track == t);
      ++k;
    }
    Check(k == on.size() && on.size() == file.Tracks[t].notesPlayed);
  }
  const std::vector<TimedNoteOn> ons = AllNoteOns(file);
  for (std::size_t i = 1; i < ons.size(); ++i) Check(ons[i - 1].units <= ons[i].units);
  // Comes after the per-track checks because it changes file. The merge may neither lose nor
  // double an event.
  file.CombineTracks();
  std::size_t total = 0;
  for (const BinaryContentTrack& t : file.Tracks) total += t.midiEvents.size();
  Check(file.CombinedTrack.midiEvents.size() == total);
  const auto tempos = file.getAllMidiEventsofType(MidiChannelEvent::None, MidiMetaEvent::Tempo, false);
  Check(tempos.size() <= total);
  return 0;
}
