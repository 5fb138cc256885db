#pragma once
// The header chunk of a note file.
#include <cstdint>

#include "game/notes/MidiEnums.h"

struct BinaryContentHeader {
  // Ticks per quarter note with TicksPerBeat timing; ticks per frame with FamesPerSecond timing.
  int deltaTicksPerQuarterNote = 0;
  ::MidiFormat MidiFormat = ::MidiFormat::SingleTrack;
  MidiTimeFormat TimeFormat = MidiTimeFormat::TicksPerBeat;
  // Frames per second of SMPTE timing (24, 25, 29 for 29.97 drop-frame, 30); 0 with TicksPerBeat.
  int framesPerSecond = 0;
  // The number of tracks the header announces (the file may hold fewer or more).
  int trackCount = 0;

  // Sets the format from its number in the file (0, 1, 2). Returns false, changing nothing, for any
  // other number.
  bool setMidiFormat(int format) {
    if (format < 0 || format > 2) return false;
    MidiFormat = static_cast<::MidiFormat>(format);
    return true;
  }
};
