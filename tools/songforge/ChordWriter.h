#pragma once
// Harmony parts: the chord instrument in the song's comping style, and the optional arpeggio.
// Voicings move to the nearest inversion of the next chord, the way a keyboard player's hands do.
#include <vector>

#include "game/notes/MidiWriter.h"
#include "tools/songforge/Arrangement.h"

namespace songforge {

// Pitches of `chord` inside [low, high], the inversion closest to `previous` (or to the middle
// of the range when there is none).
std::vector<int> Voice(const Key& key, const PlacedChord& chord, int low, int high, const std::vector<int>& previous);

class ChordWriter {
 public:
  ChordWriter(const Arrangement& song, uint64_t seed);
  void WriteComp(TimedMidiTrack& track, int channel) const;
  void WriteArpeggio(TimedMidiTrack& track, int channel) const;

 private:
  const Arrangement& song_;
  uint64_t seed_;
};

}  // namespace songforge
