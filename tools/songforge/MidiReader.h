#pragma once
// Reads what the catalog needs to know about a Standard MIDI File: its timing (the tempo map
// turned into seconds), where its last note ends, and which channels play. Any file from outside
// goes through here before it is rendered, so every length and offset is checked.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace songforge {

struct TempoPoint {
  uint64_t tick = 0;
  uint32_t microsecondsPerQuarter = 500000;
};

struct MidiSummary {
  int format = 0;
  int trackCount = 0;
  int division = 0;  // ticks per quarter note; for SMPTE timing, ticks per second
  bool smpte = false;
  std::vector<std::string> trackNames;
  std::vector<TempoPoint> tempos;  // ascending by tick; tick 0 always present
  uint64_t endTick = 0;            // latest end-of-track
  uint64_t lastNoteOffTick = 0;    // where the last sounding note ends
  int noteCount = 0;
  uint16_t channelsWithNotes = 0;  // bit c set when channel c (0-based) plays a note
  double endSeconds = 0;
  double lastNoteOffSeconds = 0;

  double SecondsAt(uint64_t tick) const;
  double InitialBpm() const { return 60e6 / tempos.front().microsecondsPerQuarter; }
  bool HasChannel(int channel) const { return (channelsWithNotes >> channel) & 1; }
};

// False with a readable `error` when the bytes are not a well-formed MIDI file.
bool ReadMidiSummary(std::span<const uint8_t> bytes, MidiSummary& out, std::string& error);

}  // namespace songforge
