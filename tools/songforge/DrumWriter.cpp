/*
 * Writes the drum part bar by bar from text patterns. Define gives the song's groove in two
 * strengths, and Write picks one by section energy, thins it out in quiet places, and adds
 * crashes, pickups and fills where sections meet. When a bar ends in a fill, the groove stops
 * where Fill takes over. All random choices in a call come from one generator in playing order, so
 * an added or removed draw changes everything drawn after it.
 */
#include "tools/songforge/DrumWriter.h"

#include <algorithm>
#include <cstring>

#include "tools/songforge/Rng.h"

namespace songforge {
namespace {

// Zero-based, so MIDI channel 10. It must match the channel on which the composer selects the drum
// kit.
constexpr int kDrumChannel = 9;
// Key numbers of the General MIDI percussion map.
enum Drum {
  Kick = 36,
  SideStick = 37,
  Snare = 38,
  Clap = 39,
  ClosedHat = 42,
  PedalHat = 44,
  OpenHat = 46,
  Crash = 49,
  Ride = 51,
  Tambourine = 54,
  Crash2 = 57,
  Maracas = 70,
  FloorLow = 41,
  FloorHigh = 43,
  TomLow = 45,
  TomMid = 47,
  TomHighMid = 48,
  TomHigh = 50,
};

// One strength of a groove: a line per voice, one character per sixteenth.
// 'X' accent, 'x' normal, 'g' ghost, 'o' open hat.
struct Lines {
  const char* kick;
  const char* snare;
  const char* hat;
  // The sound that plays the snare line; it can be a clap or side stick.
  int snareNote;
  // Plays the 'x' steps of the hat line; an 'o' there goes to OpenHat whatever this says.
  int hatNote;
  const char* extra = nullptr;  // a percussion layer for full sections
  int extraNote = Tambourine;
};
// Energy chooses between the two, not the kind of section: `chorus` is used from energy 3 up.
struct GrooveDef {
  Lines verse;
  Lines chorus;
};

GrooveDef Define(Groove g) {
  switch (g) {
    case Groove::Rock:
      return {
          {"X.......X.x.....", "....X.......X...", "x.x.x.x.x.x.x.x.", Snare, ClosedHat},
          {"X.....x.X.x.....", "....X.......X..g", "x.x.x.x.x.x.x.x.", Snare, Ride, "....x.......x...", Tambourine}};
    case Groove::FourOnFloor:
      return {{"X...X...X...X...", "....X.......X...", "..o...o...o...o.", Clap, OpenHat},
              {"X...X...X...X...", "....X.......X...", "xxoxxxoxxxoxxxox", Clap, ClosedHat, "....x.......x...", Snare}};
    case Groove::BoomBap:
      return {
          {"X......X..X.....", "....X.......X...", "x.x.x.x.x.x.x.x.", Snare, ClosedHat},
          {"X......X.XX.....", "....X..g....X..g", "x.x.x.x.x.x.x.xo", Snare, ClosedHat, "xgxgxgxgxgxgxgxg", Maracas}};
    case Groove::Breakbeat:
      return {{"X.........X.....", "....X..g.g..X..g", "x.x.x.x.x.x.x.x.", Snare, ClosedHat},
              {"X.X.......X.X...", "....X..g.g..X..g", "x.x.x.x.x.x.x.x.", Snare, Ride}};
    case Groove::Ballad:
      return {
          {"X.......x.......", "....x.......x...", "x.x.x.x.x.x.x.x.", SideStick, ClosedHat},
          {"X.....x.X.......", "....X.......X...", "xgxgxgxgxgxgxgxg", Snare, ClosedHat, "x.x.x.x.x.x.x.x.", Maracas}};
    case Groove::Waltz:
      return {{"X...........", "....x...x...", "x.x.x.x.x.x.", Snare, ClosedHat},
              {"X.......x...", "....X...X...", "x.x.x.x.x.x.", Snare, Ride, "x...x...x...", Tambourine}};
    case Groove::Punk:
      return {{"X.......X.x.....", "....X.......X...", "x.x.x.x.x.x.x.x.", Snare, ClosedHat},
              {"X.x...x.X.x...x.", "....X.......X...", "x.x.x.x.x.x.x.x.", Snare, Ride}};
    case Groove::Offbeat:
      return {{"X.......X.......", "....X.......X...", "..x...x...x...x.", Snare, ClosedHat},
              {"X.....x.X.......", "....X.......X...", "x.o.x.o.x.o.x.o.", Snare, ClosedHat, "..x...x...x...x.",
               Tambourine}};
  }
  // Reached for a value with no case above; Rock has one, so the recursion ends after one call.
  return Define(Groove::Rock);
}

// 0 stands for a rest, which the `hit` helper in Write drops.
int Velocity(char c) {
  switch (c) {
    case 'X':
      return 112;
    case 'x':
      return 92;
    case 'o':
      return 90;
    case 'g':
      return 44;
    default:
      return 0;
  }
}

}  // namespace

DrumWriter::DrumWriter(const Arrangement& song, uint64_t seed) : song_(song), seed_(seed) {}

// Fills the last `beats` beats of the bar. They must fit in it, or `start` goes negative; Write
// limits them to 2 in a three-beat bar.
void DrumWriter::Fill(TimedMidiTrack& track, uint32_t barTick, int beats, int type, double scale) const {
  const int steps = beats * 4;
  const int start = song_.StepsPerBar() - steps;
  static constexpr int kToms[] = {TomHigh, TomHighMid, TomMid, TomLow, FloorHigh, FloorLow};
  for (int i = 0; i < steps; ++i) {
    const uint32_t tick = song_.Swing(barTick + (start + i) * kTicksPerStep);
    // Rises evenly from 0.55 to 1. At scale 1 a one-beat fill has velocities of about 61, 78, 95
    // and 112.
    const double rise = 0.55 + 0.45 * i / std::max(1, steps - 1);  // crescendo into the next section
    const int v = std::clamp(static_cast<int>(112 * rise * scale), 1, 127);
    int note = Snare;
    switch (type) {
      case 0:
        break;  // snare roll
      case 1:
        // Spreads the six toms over the fill: eight steps use indices 0, 0, 1, 2, 3, 3, 4, 5.
        note = kToms[std::min(5, i * 6 / steps)];
        break;  // toms from high to low
      case 2:
        // The second half alternates between TomMid (index 2) and FloorLow (index 5).
        note = (i < steps / 2) ? Snare : kToms[2 + (i % 2) * 3];
        break;  // snare then toms
      default:
        if (i % 2 == 1) continue;  // eighths, last beat doubled
        note = (i / 2) % 2 ? TomMid : Snare;
        break;
    }
    track.Note(tick, kTicksPerStep - 10, kDrumChannel, note, v);
    // A slightly softer kick keeps the beat going under the fill.
    if (i % 4 == 0) track.Note(tick, kTicksPerStep - 10, kDrumChannel, Kick, v - 10);
  }
}

void DrumWriter::Write(TimedMidiTrack& track) const {
  Rng rng = Rng(seed_).Fork(17);
  const GrooveDef def = Define(song_.Plan().groove);
  const int stepsPerBar = song_.StepsPerBar();
  const auto& sections = song_.Sections();
  // Carried across sections so that successive section starts alternate between the two cymbals.
  int crash = Crash;
  for (const PlacedSection& s : sections) {
    const int energy = s.section.energy;
    const double scale = Arrangement::EnergyScale(energy);
    // Relies on `index` being the section's position in the list and `last` marking the final one.
    const PlacedSection* next = s.last ? nullptr : &sections[s.index + 1];
    for (int bar = 0; bar < s.section.bars; ++bar) {
      const uint32_t barTick = s.startTick + bar * song_.TicksPerBar();
      const bool lastBar = bar + 1 == s.section.bars;
      auto hit = [&](int step, int note, int velocity) {
        // Rests leave before the random draw, so they use up no random numbers.
        if (velocity <= 0) return;
        const uint32_t tick = song_.Swing(barTick + step * kTicksPerStep);
        const int v = std::clamp(static_cast<int>(velocity * scale) + rng.Range(-5, 5), 1, 127);
        track.Note(tick, kTicksPerStep - 10, kDrumChannel, note, v);
      };

      if (s.last && lastBar) {
        // The final hit, left to ring.
        hit(0, Kick, 118);
        hit(0, crash, 118);
        hit(0, Crash2, 100);
        // Skips groove and fill, so nothing else sounds in the last bar.
        continue;
      }

      // A section start gets a crash once the band is playing.
      const bool crashHere = bar == 0 && s.index > 0 && (energy >= 2 || s.section.kind == SectionKind::Chorus);
      if (crashHere) {
        hit(0, crash, 112);
        crash = crash == Crash ? Crash2 : Crash;
      }

      const bool quiet = energy == 0 || s.section.kind == SectionKind::Breakdown;
      // The first half of an intro, rounded down: a one-bar intro has none.
      const bool introLead = s.section.kind == SectionKind::Intro && bar < s.section.bars / 2;
      const Lines& lines = energy >= 3 ? def.chorus : def.verse;

      // Beats of fill at the end of the bar; 0 is none and -1 asks for the pickup.
      int fillBeats = 0;
      if (lastBar && next != nullptr && !introLead) {
        fillBeats = 1;
        // A first chorus, or any rise in energy, gets two beats. From its second occurrence on, a
        // chorus has an even chance of a fill over the whole four-beat bar.
        if (next->section.kind == SectionKind::Chorus || next->section.energy > energy) fillBeats = 2;
        if (next->section.kind == SectionKind::Chorus && next->occurrence >= 2 && rng.Chance(0.5)) fillBeats = 4;
        if (song_.BeatsPerBar() == 3) fillBeats = std::min(fillBeats, 2);
      } else if (!quiet && bar % 4 == 3 && rng.Chance(0.35)) {
        fillBeats = -1;  // a small pickup on the last eighth of a phrase
      }
      // With a two-beat fill in a 16-step bar the groove plays steps 0 to 7. A pickup does not
      // shorten it.
      const int grooveEnd = fillBeats > 0 ? stepsPerBar - fillBeats * 4 : stepsPerBar;

      for (int i = 0; i < grooveEnd; ++i) {
        const int hatV = Velocity(lines.hat[i]);
        // Quiet bars get hats in eighths and the intro's first half gets them in quarters. An
        // intro of energy 0 has no drums at all in that half.
        if (quiet || introLead) {
          // Just time-keeping: soft hats, a kick on the one.
          if (i % 2 == 0 && !introLead) hit(i, ClosedHat, (i % 4 == 0 ? 70 : 52));
          if (introLead && i % 4 == 0 && energy > 0) hit(i, ClosedHat, 60);
          if (i == 0 && s.section.kind == SectionKind::Breakdown) hit(i, Kick, 90);
          continue;
        }
        if (lines.hat[i] == 'o') {
          hit(i, OpenHat, hatV);
        } else if (hatV > 0) {
          // Hats on the beat are 8 stronger, which marks the pulse.
          hit(i, lines.hatNote, hatV + (i % 4 == 0 ? 8 : 0));
        }
        hit(i, Kick, Velocity(lines.kick[i]));
        hit(i, lines.snareNote, Velocity(lines.snare[i]));
        // A ghost drops from 44 to 24, and a rest becomes -20, which `hit` ignores.
        if (energy >= 3 && lines.extra != nullptr) hit(i, lines.extraNote, Velocity(lines.extra[i]) - 20);
        // At energy 2 an open hat on the last eighth of every second bar lifts into the next one,
        // unless a fill has replaced that step.
        if (energy == 2 && i == stepsPerBar - 2 && bar % 2 == 1) hit(i, OpenHat, 80);
      }
      if (fillBeats == -1) {
        // The later of the two sixteenths is the louder, so the pickup leans into the next bar.
        hit(stepsPerBar - 1, Snare, 70);
        hit(stepsPerBar - 2, Snare, 60);
      }
      // Picks one of Fill's four types; the draw is made only for bars that have a fill.
      if (fillBeats > 0) Fill(track, barTick, fillBeats, rng.Range(0, 3), scale);
    }
  }
}

}  // namespace songforge
