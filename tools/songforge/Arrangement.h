#pragma once
// A song plan laid out in time: where each section starts and which chord sounds at every tick.
// The part writers (melody, bass, chords, arpeggio, drums) read the song through this.
#include <cstdint>
#include <vector>

#include "tools/songforge/SongPlan.h"

namespace songforge {

constexpr uint32_t kTicksPerQuarter = 480;
constexpr uint32_t kTicksPerStep = kTicksPerQuarter / 4;  // one sixteenth

struct PlacedSection {
  Section section;
  int index = 0;       // position in the form
  int occurrence = 0;  // how many sections of this kind came before
  int startBar = 0;
  uint32_t startTick = 0;
  uint32_t endTick = 0;
  bool last = false;
};

struct PlacedChord {
  uint32_t tick = 0;
  uint32_t length = 0;
  Chord chord;
  int transpose = 0;
  int sectionIndex = 0;
};

class Arrangement {
 public:
  explicit Arrangement(const SongPlan& plan);

  const SongPlan& Plan() const { return plan_; }
  const Key& SongKey() const { return plan_.key; }
  int BeatsPerBar() const { return plan_.beatsPerBar; }
  int StepsPerBar() const { return plan_.beatsPerBar * 4; }
  uint32_t TicksPerBar() const { return plan_.beatsPerBar * kTicksPerQuarter; }
  int TotalBars() const { return totalBars_; }
  uint32_t EndTick() const { return totalBars_ * TicksPerBar(); }

  const std::vector<PlacedSection>& Sections() const { return sections_; }
  const std::vector<PlacedChord>& Chords() const { return chords_; }
  const PlacedSection& SectionAt(uint32_t tick) const;
  const PlacedChord& ChordAt(uint32_t tick) const;
  // The chord after `chord`, or null for the last one.
  const PlacedChord* NextChord(const PlacedChord& chord) const;

  // Moves ticks on off-beat sixteenths later by the song's swing.
  uint32_t Swing(uint32_t tick) const;
  // Velocity factor of a section energy.
  static double EnergyScale(int energy);

 private:
  SongPlan plan_;
  std::vector<PlacedSection> sections_;
  std::vector<PlacedChord> chords_;
  int totalBars_ = 0;
};

}  // namespace songforge
