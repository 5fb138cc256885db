/*
 * Maps scale degrees to MIDI pitches, finds key signatures, and turns progression text into
 * chords. Degrees may be negative or exceed an octave; Key::Pitch and Chord::Contains each fold
 * them into the seven steps of a mode.
 */
#include "tools/songforge/MusicTheory.h"

#include <array>
#include <charconv>
#include <cmath>

namespace songforge {
namespace {

// Rows follow the order of the Mode enum, whose value is the index here and in kModeOffset; a new
// mode needs an entry in both.
constexpr std::array<std::array<int, 7>, 6> kModeSteps = {{
    {0, 2, 4, 5, 7, 9, 11},  // Ionian
    {0, 2, 3, 5, 7, 9, 10},  // Dorian
    {0, 1, 3, 5, 7, 8, 10},  // Phrygian
    {0, 2, 4, 6, 7, 9, 11},  // Lydian
    {0, 2, 4, 5, 7, 9, 10},  // Mixolydian
    {0, 2, 3, 5, 7, 8, 10},  // Aeolian
}};
// Where the mode's tonic sits in its parent major scale.
constexpr std::array<int, 6> kModeOffset = {0, 2, 4, 5, 7, 9};

}  // namespace

std::string_view ModeName(Mode mode) {
  switch (mode) {
    case Mode::Ionian:
      return "major";
    case Mode::Dorian:
      return "dorian";
    case Mode::Phrygian:
      return "phrygian";
    case Mode::Lydian:
      return "lydian";
    case Mode::Mixolydian:
      return "mixolydian";
    case Mode::Aeolian:
      return "minor";
  }
  return "?";
}

int Key::Pitch(int degree, int tonicPitch) const {
  // Rounds down where plain division would round towards zero, keeping step within 0 to 6. Degree
  // -1 in C major with tonicPitch 60 gives octave -1, step 6 and pitch 60 - 12 + 11 = 59.
  const int octave = (degree >= 0) ? degree / 7 : -((-degree + 6) / 7);
  const int step = degree - octave * 7;
  return tonicPitch + octave * 12 + kModeSteps[static_cast<int>(mode)][step];
}

int Key::TonicNear(int near) const {
  int best = 0;
  for (int p = 0; p < 128; ++p) {
    if (p % 12 != tonic) continue;
    if (best == 0 || std::abs(p - near) < std::abs(best - near)) best = p;
  }
  return best;
}

int Key::Sharps() const {
  // C minor gives 0 - 9 = -9, which wraps to 3, E flat major, with -3.
  const int parent = ((tonic - kModeOffset[static_cast<int>(mode)]) % 12 + 12) % 12;
  // Sharps of each major key by pitch class; flat keys written with flats.
  constexpr std::array<int, 12> kSharps = {0, -5, 2, -3, 4, -1, 6, 1, -4, 3, -2, 5};
  return kSharps[parent];
}

std::vector<int> Chord::Tones() const {
  std::vector<int> t{degree, degree + (sus4 ? 3 : 2), degree + 4};
  if (seventh) t.push_back(degree + 6);
  return t;
}

// Compares degrees regardless of octave: a seventh chord on degree 4 has tones 4, 6, 8 and 10, so
// it contains degree 1.
bool Chord::Contains(int d) const {
  for (int t : Tones()) {
    if (DegreeClass(t) == DegreeClass(d)) return true;
  }
  return false;
}

std::vector<ChordSlot> ParseProgression(std::string_view text) {
  std::vector<ChordSlot> out;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    if (i >= text.size()) break;
    size_t j = i;
    while (j < text.size() && text[j] != ' ') ++j;
    std::string_view tok = text.substr(i, j - i);
    i = j;
    ChordSlot slot;
    // A token that does not start with 1 to 7 is dropped without notice.
    if (tok.empty() || tok[0] < '1' || tok[0] > '7') continue;
    slot.chord.degree = tok[0] - '1';
    size_t k = 1;
    for (; k < tok.size() && tok[k] != ':'; ++k) {
      if (tok[k] == '7') slot.chord.seventh = true;
      if (tok[k] == 's') slot.chord.sus4 = true;
    }
    if (k < tok.size()) {
      // If no number follows the colon, beats keeps its 0, a whole bar.
      std::from_chars(tok.data() + k + 1, tok.data() + tok.size(), slot.beats);
    }
    out.push_back(slot);
  }
  return out;
}

}  // namespace songforge
