#pragma once
// Keys, modes and diatonic chords. Pitches inside a key are counted in scale degrees: degree 0 is
// the tonic, 7 the tonic an octave up, -1 the leading tone below. Chords are stacked thirds on a
// degree, so every chord of a progression stays inside the mode.
#include <string_view>
#include <vector>

namespace songforge {

enum class Mode { Ionian, Dorian, Phrygian, Lydian, Mixolydian, Aeolian };

std::string_view ModeName(Mode mode);

struct Key {
  int tonic = 0;  // pitch class, 0 = C
  Mode mode = Mode::Ionian;

  // MIDI pitch of a degree, counted from the tonic in the octave starting at `tonicPitch`.
  int Pitch(int degree, int tonicPitch) const;
  // The tonic pitch nearest to `near` (ties go down).
  int TonicNear(int near) const;
  // Sharps (positive) or flats (negative) of the key signature, and whether it reads as minor.
  int Sharps() const;
  bool Minor() const { return mode == Mode::Aeolian || mode == Mode::Dorian || mode == Mode::Phrygian; }
};

struct Chord {
  int degree = 0;  // root, 0-based scale degree
  bool seventh = false;
  bool sus4 = false;

  // Degrees of the chord tones from the root upwards (root, third or fourth, fifth, seventh).
  std::vector<int> Tones() const;
  bool Contains(int degree) const;
};

// Floor modulo for degrees.
inline int DegreeClass(int degree) { return ((degree % 7) + 7) % 7; }

// Parses a progression: chords separated by spaces, each a 1-based degree with optional "7" for a
// seventh ("57" is V7), "s" for sus4, and ":beats" for its length (default one bar), e.g. "1 6 47 5:2 5s:2".
struct ChordSlot {
  Chord chord;
  int beats = 0;  // 0 = a whole bar
};
std::vector<ChordSlot> ParseProgression(std::string_view text);

}  // namespace songforge
