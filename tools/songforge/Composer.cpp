/*
 * Assembles a song plan into the bytes of a MIDI file and writes the default songs to a folder.
 * Compose lays the plan out as an arrangement, fills a conductor track from it, then lets one
 * writer per part fill a track whose channel was set up first. All parts read the same arrangement
 * and seed, which is what keeps them together. The finished bytes are read back to get the playing
 * time.
 */
#include "tools/songforge/Composer.h"

#include <cmath>
#include <cstdio>

#include "game/notes/MidiWriter.h"
#include "tools/songforge/Arrangement.h"
#include "tools/songforge/BassWriter.h"
#include "tools/songforge/ChordWriter.h"
#include "tools/songforge/DefaultSongs.h"
#include "tools/songforge/DrumWriter.h"
#include "tools/songforge/FileUtil.h"
#include "tools/songforge/MelodyWriter.h"
#include "tools/songforge/MidiSummary.h"

namespace songforge {
namespace {

// MIDI stores tempo as microseconds per quarter note: 120 bpm becomes 500000.
uint32_t Microseconds(double bpm) { return static_cast<uint32_t>(std::lround(60e6 / bpm)); }

// Returns the number of tempo events, the starting tempo included. The changes must be in bar
// order, because a ramp starts from the tempo of the entry before it.
int WriteTempoMap(const Arrangement& song, TimedMidiTrack& conductor) {
  const SongPlan& plan = song.Plan();
  int events = 1;
  conductor.Tempo(0, Microseconds(plan.bpm));
  double current = plan.bpm;
  for (const TempoChange& t : plan.tempoChanges) {
    const uint32_t at = t.bar * song.TicksPerBar();
    if (t.rampBars <= 0) {
      conductor.Tempo(at, Microseconds(t.bpm));
      ++events;
    } else {
      const int beats = t.rampBars * song.BeatsPerBar();
      for (int b = 0; b < beats; ++b) {
        // One step per beat, the first already on the ramp's opening beat: from 100 to 120 over
        // four beats gives 105, 110, 115, 120. The last beat of the ramp thus has the target
        // tempo.
        const double bpm = current + (t.bpm - current) * (b + 1) / beats;
        conductor.Tempo(at + b * kTicksPerQuarter, Microseconds(bpm));
        ++events;
      }
    }
    current = t.bpm;
  }
  return events;
}

// Sets program, volume (7), pan (10, with 64 in the centre) and reverb send (91) at tick 0, so
// they are in place for the first note.
void SetUpChannel(TimedMidiTrack& t, int channel, int program, int volume, int pan, int reverb) {
  t.ProgramChange(0, channel, program);
  t.Controller(0, channel, 7, volume);
  t.Controller(0, channel, 10, pan);
  t.Controller(0, channel, 91, reverb);
}

}  // namespace

Composition Compose(const SongPlan& plan) {
  const Arrangement song(plan);
  Composition out;
  out.name = plan.name;
  out.bpm = plan.bpm;
  out.bars = song.TotalBars();

  TimedMidiTrack conductor(plan.name);
  conductor.Text(0, "tiltrun original composition");
  conductor.TimeSignature(0, plan.beatsPerBar, 2);
  conductor.KeySignature(0, plan.key.Sharps(), plan.key.Minor());
  out.tempoEvents = WriteTempoMap(song, conductor);
  int transpose = 0;
  for (const PlacedSection& s : song.Sections()) {
    conductor.Marker(s.startTick, SectionName(s.section.kind));
    // A key signature is written where the transposition changes, including a return to the plan's
    // own key.
    if (s.section.transpose != transpose) {
      transpose = s.section.transpose;
      Key lifted = plan.key;
      // The added 12 keeps the remainder from going negative on a downward shift: tonic 0 moved by
      // -3 gives 9.
      lifted.tonic = (plan.key.tonic + transpose + 12) % 12;
      conductor.KeySignature(s.startTick, lifted.Sharps(), lifted.Minor());
    }
  }

  const Band& band = plan.band;
  TimedMidiTrack melody("Melody");
  SetUpChannel(melody, kMelodyChannel, band.lead, plan.mix.lead, 70, 50);
  MelodyWriter(song, plan.seed).Write(melody, kMelodyChannel);

  TimedMidiTrack bass("Bass");
  SetUpChannel(bass, kBassChannel, band.bass, plan.mix.bass, 64, 20);
  BassWriter(song, plan.seed).Write(bass, kBassChannel);

  ChordWriter chords(song, plan.seed);
  TimedMidiTrack comp("Chords");
  SetUpChannel(comp, kChordChannel, band.comp, plan.mix.comp, 50, 60);
  chords.WriteComp(comp, kChordChannel);

  TimedMidiTrack drums("Drums");
  SetUpChannel(drums, kDrumsChannel, band.drumKit, plan.mix.drums, 64, 40);
  // Takes no channel: DrumWriter uses its own constant, which must equal kDrumsChannel for the kit
  // and volume set above to apply.
  DrumWriter(song, plan.seed).Write(drums);

  std::vector<TimedMidiTrack> tracks;
  // The conductor goes first, since a multi-track MIDI file keeps its tempo map in the first
  // track.
  tracks.push_back(std::move(conductor));
  tracks.push_back(std::move(melody));
  tracks.push_back(std::move(bass));
  tracks.push_back(std::move(comp));
  // Needs both a style and a program; a negative `band.arp` means no arpeggio track.
  if (plan.arp != ArpStyle::None && band.arp >= 0) {
    TimedMidiTrack arp("Arpeggio");
    SetUpChannel(arp, kArpChannel, band.arp, plan.mix.arp, 84, 70);
    chords.WriteArpeggio(arp, kArpChannel);
    tracks.push_back(std::move(arp));
  }
  tracks.push_back(std::move(drums));
  out.midi = WriteSmf(tracks, kTicksPerQuarter);

  MidiSummary summary;
  std::string error;
  // If the bytes cannot be read back, `seconds` stays 0 and the composition is still returned.
  if (ReadMidiSummary(out.midi, summary, error)) out.seconds = summary.lastNoteOffSeconds;
  return out;
}

std::vector<std::filesystem::path> ComposeCatalog(const std::filesystem::path& dir, std::string& error,
                                                  std::vector<Composition>* compositions) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    error = "cannot create " + dir.string() + ": " + ec.message();
    return {};
  }
  std::vector<std::filesystem::path> paths;
  for (const SongPlan& plan : DefaultSongs()) {
    Composition c = Compose(plan);
    const std::filesystem::path path = dir / (c.name + ".mid");
    // A failure ends the run with an empty list, but songs already written stay in the folder and
    // in `compositions`.
    if (!WriteFileAtomic(path, c.midi, error)) return {};
    paths.push_back(path);
    if (compositions != nullptr) compositions->push_back(std::move(c));
  }
  return paths;
}

}  // namespace songforge
