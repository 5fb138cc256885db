/*
 * Lays a song plan out on a tick axis, all in the constructor. A first pass places the sections
 * end to end, and a second fills each with its progression, repeated and cut to fit. Both lists
 * come out in tick order, which the lookups rely on. The plan is copied, so later changes to the
 * caller's plan have no effect here.
 */
#include "tools/songforge/Arrangement.h"

#include <algorithm>

namespace songforge {
namespace {

// Which section's chords a section borrows when the plan gives it none.
SectionKind Fallback(SectionKind kind) {
  switch (kind) {
    case SectionKind::Breakdown:
    case SectionKind::Outro:
      return SectionKind::Chorus;
    default:
      return SectionKind::Verse;
  }
}

}  // namespace

const char* SectionName(SectionKind kind) {
  switch (kind) {
    case SectionKind::Intro:
      return "Intro";
    case SectionKind::Verse:
      return "Verse";
    case SectionKind::PreChorus:
      return "PreChorus";
    case SectionKind::Chorus:
      return "Chorus";
    case SectionKind::Bridge:
      return "Bridge";
    case SectionKind::Breakdown:
      return "Breakdown";
    case SectionKind::Outro:
      return "Outro";
  }
  return "?";
}

Arrangement::Arrangement(const SongPlan& plan) : plan_(plan) {
  int counts[kSectionKinds] = {};
  int bar = 0;
  for (size_t i = 0; i < plan_.form.size(); ++i) {
    const Section& s = plan_.form[i];
    PlacedSection p;
    p.section = s;
    p.index = static_cast<int>(i);
    // Verse, Chorus, Verse get occurrences 0, 0 and 1.
    p.occurrence = counts[static_cast<int>(s.kind)]++;
    p.startBar = bar;
    p.startTick = bar * TicksPerBar();
    bar += s.bars;
    p.endTick = bar * TicksPerBar();
    p.last = i + 1 == plan_.form.size();
    sections_.push_back(p);
  }
  totalBars_ = bar;

  const uint32_t beat = kTicksPerQuarter;
  for (const PlacedSection& p : sections_) {
    SectionKind kind = p.section.kind;
    const std::string* text = &plan_.progressions[static_cast<int>(kind)];
    // An Outro without chords tries the Chorus, then the Verse on the next line if that is empty
    // too.
    if (text->empty()) text = &plan_.progressions[static_cast<int>(Fallback(kind))];
    if (text->empty()) text = &plan_.progressions[static_cast<int>(SectionKind::Verse)];
    std::vector<ChordSlot> slots = ParseProgression(*text);
    // The loop below takes k modulo the slot count, so there must be at least one slot.
    if (slots.empty()) slots.push_back(ChordSlot{});
    uint32_t t = p.startTick;
    size_t k = 0;
    while (t < p.endTick) {
      const ChordSlot& slot = slots[k++ % slots.size()];
      // A slot without a beat count lasts a whole bar.
      const uint32_t len = slot.beats > 0 ? slot.beats * beat : TicksPerBar();
      PlacedChord c;
      c.tick = t;
      // Cut at the section end: three-beat chords in two bars of 4/4 last 1440, 1440 and 960
      // ticks. The next section starts its progression afresh.
      c.length = std::min(len, p.endTick - t);
      c.chord = slot.chord;
      c.transpose = p.section.transpose;
      c.sectionIndex = p.index;
      chords_.push_back(c);
      t += c.length;
    }
    if (p.last) {
      // The song comes home: its last bar is the tonic chord.
      while (!chords_.empty() && chords_.back().tick >= p.endTick - TicksPerBar()) chords_.pop_back();
      // A chord that began earlier but rings into the last bar is shortened to end where the home
      // chord starts.
      if (!chords_.empty() && chords_.back().tick + chords_.back().length > p.endTick - TicksPerBar()) {
        chords_.back().length = p.endTick - TicksPerBar() - chords_.back().tick;
      }
      PlacedChord home;
      home.tick = p.endTick - TicksPerBar();
      home.length = TicksPerBar();
      home.transpose = p.section.transpose;
      home.sectionIndex = p.index;
      chords_.push_back(home);
    }
  }
}

const PlacedSection& Arrangement::SectionAt(uint32_t tick) const {
  for (const PlacedSection& s : sections_) {
    // Sections touch, so the first one ending after the tick holds it. Ticks past the end get the
    // last section, so the form must not be empty.
    if (tick < s.endTick) return s;
  }
  return sections_.back();
}

const PlacedChord& Arrangement::ChordAt(uint32_t tick) const {
  // Finds the first chord starting after the tick; the one before it is sounding. Needs at least
  // one chord.
  auto it = std::upper_bound(chords_.begin(), chords_.end(), tick,
                             [](uint32_t t, const PlacedChord& c) { return t < c.tick; });
  if (it == chords_.begin()) return chords_.front();
  return *(it - 1);
}

const PlacedChord* Arrangement::NextChord(const PlacedChord& chord) const {
  // Steps by address, so the argument must be an element of chords_ itself, not a copy.
  const PlacedChord* next = &chord + 1;
  return next < chords_.data() + chords_.size() ? next : nullptr;
}

uint32_t Arrangement::Swing(uint32_t tick) const {
  // Only the second sixteenth of each pair moves: with swing 0.25, tick 120 becomes 150 while 240
  // stays.
  if (plan_.swing <= 0 || tick % (2 * kTicksPerStep) != kTicksPerStep) return tick;
  return tick + static_cast<uint32_t>(plan_.swing * kTicksPerStep);
}

double Arrangement::EnergyScale(int energy) {
  static constexpr double kScale[4] = {0.70, 0.82, 0.92, 1.0};
  return kScale[std::clamp(energy, 0, 3)];
}

}  // namespace songforge
