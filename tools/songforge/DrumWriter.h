#pragma once
// The drum part on channel 10: a groove per song in a verse and a chorus strength, fills into the
// next section, crashes on section starts and one last hit at the end.
#include "game/notes/MidiWriter.h"
#include "tools/songforge/Arrangement.h"

namespace songforge {

class DrumWriter {
 public:
  DrumWriter(const Arrangement& song, uint64_t seed);
  void Write(TimedMidiTrack& track) const;

 private:
  void Fill(TimedMidiTrack& track, uint32_t barTick, int beats, int type, double scale) const;

  const Arrangement& song_;
  uint64_t seed_;
};

}  // namespace songforge
