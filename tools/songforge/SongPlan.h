#pragma once
// The composer's score sheet for one song: key, tempo, band, grooves and form. The default catalog
// (DefaultSongs.cpp) is a list of these; the composer turns each into a MIDI file.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/songforge/MusicTheory.h"

namespace songforge {

enum class SectionKind { Intro, Verse, PreChorus, Chorus, Bridge, Breakdown, Outro };
constexpr int kSectionKinds = 7;
const char* SectionName(SectionKind kind);

// Drum feel. Each has its own kick/snare/hat patterns and fills.
enum class Groove { Rock, FourOnFloor, BoomBap, Breakbeat, Ballad, Waltz, Punk, Offbeat };
enum class BassStyle { Pulse, Octaves, RootFifth, Syncopated, Walking, WaltzRoot };
enum class CompStyle { Pad, PowerChords, Broken, Stabs, Offbeat, WaltzChords };
enum class ArpStyle { None, Sixteenths, Eighths };

struct Section {
  SectionKind kind;
  int bars;
  int energy;         // 0 sparse .. 3 full
  int transpose = 0;  // semitones, for a lifted last chorus
};

// A tempo change at the start of `bar` (0-based). With `rampBars` > 0 the tempo glides from the
// tempo before `bar` to `bpm` over that many bars, one step per beat.
struct TempoChange {
  int bar;
  double bpm;
  int rampBars = 0;
};

struct Band {
  int lead = 0;  // General MIDI programs (0-based)
  int bass = 33;
  int comp = 0;
  int arp = -1;         // -1: no arpeggio part
  int drumKit = 0;      // program on the drum channel: 0 standard, 16 power, 24 electronic, 25 808, 40 brush
  int leadCenter = 72;  // MIDI pitch the melody moves around
};

// Channel volumes (controller 7). The soundfont's instruments differ a lot in loudness; these
// were set by rendering each part alone and measuring it, so that the melody sits on top.
struct Mix {
  int lead = 100;
  int bass = 104;
  int comp = 76;
  int arp = 62;
  int drums = 100;
};

struct SongPlan {
  std::string name;
  uint64_t seed = 0;
  Key key;
  int beatsPerBar = 4;
  double bpm = 120;
  std::vector<TempoChange> tempoChanges;
  Band band;
  Mix mix;
  Groove groove = Groove::Rock;
  BassStyle bass = BassStyle::Pulse;
  CompStyle comp = CompStyle::Pad;
  ArpStyle arp = ArpStyle::None;
  int arpMinEnergy = 2;
  double swing = 0;                                     // delay of off-beat sixteenths, as a fraction of a sixteenth
  double melodyDensity = 0.5;                           // 0 long notes .. 1 busy
  std::array<std::string, kSectionKinds> progressions;  // by SectionKind; empty = the verse's
  std::vector<Section> form;
};

}  // namespace songforge
