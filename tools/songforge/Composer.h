#pragma once
// Turns a song plan into a Standard MIDI File: a conductor track (name, meter, key, tempo map,
// section markers) and one track per part: melody, bass, chords, arpeggio, drums.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/songforge/SongPlan.h"

namespace songforge {

// Channels of the parts (0-based; the drums are on MIDI channel 10).
constexpr int kMelodyChannel = 0;
constexpr int kBassChannel = 1;
constexpr int kChordChannel = 2;
constexpr int kArpChannel = 3;
constexpr int kDrumsChannel = 9;

struct Composition {
  std::string name;
  std::vector<uint8_t> midi;
  double seconds = 0;  // to the end of the last note
  double bpm = 0;      // starting tempo
  int tempoEvents = 0;
  int bars = 0;
};

Composition Compose(const SongPlan& plan);

// Composes every song of the default catalog into `dir` as Name.mid. Returns the written paths in
// catalog order, or an empty list with `error` set.
std::vector<std::filesystem::path> ComposeCatalog(const std::filesystem::path& dir, std::string& error,
                                                  std::vector<Composition>* compositions = nullptr);

}  // namespace songforge
