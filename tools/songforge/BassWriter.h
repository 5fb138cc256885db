#pragma once
// The bass line: chord roots in the song's bass style, simpler when the section is quiet, with a
// step into the next chord's root where the pattern allows.
#include "game/notes/MidiWriter.h"
#include "tools/songforge/Arrangement.h"

namespace songforge {

class BassWriter {
 public:
  BassWriter(const Arrangement& song, uint64_t seed);
  void Write(TimedMidiTrack& track, int channel) const;

 private:
  int Root(const PlacedChord& c) const;
  int Degree(const PlacedChord& c, int offset) const;  // pitch of the chord's root degree + offset

  const Arrangement& song_;
  uint64_t seed_;
  int tonicPitch_;
};

}  // namespace songforge
