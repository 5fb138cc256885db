#pragma once
// The lead line. Each kind of section gets a two-bar motif, an answer that starts like it, and a
// closing phrase; every eight bars run motif, answer, motif (varied), closing (ending on a
// cadence). Choruses come back note for note, second verses come back slightly changed.
#include <array>

#include "game/notes/MidiWriter.h"
#include "tools/songforge/Arrangement.h"
#include "tools/songforge/Rng.h"

namespace songforge {

class MelodyWriter {
 public:
  MelodyWriter(const Arrangement& song, uint64_t seed);
  void Write(TimedMidiTrack& track, int channel);

  struct MotifNote {
    int on;    // sixteenths from the motif start
    int len;   // sixteenths
    int step;  // scale steps from the previous note (from the anchor for the first)
  };
  struct Motif {
    std::vector<MotifNote> notes;
  };

 private:
  enum class Ending { None, Open, Home };

  Motif MakeMotif(Rng& rng, double density, bool hook, const Motif* keepFirstBar) const;
  Motif Vary(const Motif& motif, Rng& rng, int changes) const;
  int NextStep(Rng& rng, int previous, int position, int progress) const;
  void Place(const Motif& motif, uint32_t start, uint32_t limit, int anchor, int velocity, Ending ending, int transpose,
             TimedMidiTrack& track, int channel) const;
  void WriteSection(const PlacedSection& s, TimedMidiTrack& track, int channel);
  void FinalNote(const PlacedSection& s, TimedMidiTrack& track, int channel) const;
  int AnchorFor(SectionKind kind) const;

  const Arrangement& song_;
  uint64_t seed_;
  int tonicPitch_;
  std::array<Motif, kSectionKinds> main_;
  std::array<Motif, kSectionKinds> answer_;
  std::array<Motif, kSectionKinds> closing_;
};

}  // namespace songforge
