#pragma once
// The drum part on channel 10: a groove per song in a verse and a chorus strength, fills into the
// next section, crashes on section starts and one last hit at the end.
#include "tools/songforge/Arrangement.h"
#include "tools/songforge/MidiWriter.h"

namespace songforge {

class DrumWriter {
 public:
  DrumWriter(const Arrangement& song, uint64_t seed);
  void Write(MidiTrack& track) const;

 private:
  void Fill(MidiTrack& track, uint32_t barTick, int beats, int type, double scale) const;

  const Arrangement& song_;
  uint64_t seed_;
};

}  // namespace songforge
