#pragma once
// What the catalog needs to know of a MIDI file, read with the game's own note reader: its format,
// its notes, its starting tempo and where its last note ends. A file from outside goes through
// here before it is rendered; any damage the game's reader would have to work around refuses it.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace songforge {

struct MidiSummary {
  int format = 0;
  int trackCount = 0;
  std::vector<std::string> trackNames;
  int noteCount = 0;                    // sounding note-ons
  std::uint16_t channelsWithNotes = 0;  // bit c set when channel c (0-based) plays a note
  std::uint64_t lastNoteOffTick = 0;    // where the last sounding note ends
  double lastNoteOffSeconds = 0;
  std::uint32_t startTempo = 500000;  // µs per quarter note at tick 0

  double InitialBpm() const { return 60e6 / startTempo; }
  bool HasChannel(int channel) const { return (channelsWithNotes >> channel) & 1; }
};

// False with a readable `error` when the bytes are not a MIDI file the game reads without damage.
bool ReadMidiSummary(std::span<const std::uint8_t> bytes, MidiSummary& out, std::string& error);

}  // namespace songforge
