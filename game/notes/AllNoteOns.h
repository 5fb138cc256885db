#pragma once
// Every sounding note-on of a file (velocity above 0), all tracks and channels merged in time order.
#include <cstdint>
#include <vector>

class BinaryContentFile;

struct TimedNoteOn {
  std::uint64_t units = 0;  // exact time in tempo-map units (same scale for every track of a file)
  double seconds = 0.0;
  std::uint32_t track = 0;
  std::uint8_t channel = 0;
  std::uint8_t note = 0;
  std::uint8_t velocity = 0;
};

// Ordered by time; notes at the same time keep track order, then file order.
std::vector<TimedNoteOn> AllNoteOns(const BinaryContentFile& file);
