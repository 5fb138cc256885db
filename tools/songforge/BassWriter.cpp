/*
 * Walks the chords in order and turns each into a short list of hits on a sixteenth grid, chosen
 * by bass style and section energy. The list is then thinned or given an approach note, and only
 * at the end become pitches, swung ticks and velocities. Every random choice comes from one
 * generator seeded at the start of the call, so adding or reordering draws changes all later
 * notes.
 */
#include "tools/songforge/BassWriter.h"

#include <algorithm>

#include "tools/songforge/Rng.h"

namespace songforge {
namespace {

// Steps and lengths are sixteenths counted from the chord's start, not from the bar line.
struct Hit {
  int step;
  int len;
  int pitchOffset;  // scale steps above the root (2 third, 4 fifth); 12 the octave; -100 approach
  int accent;
};

}  // namespace

// The arrangement is kept by reference and must outlive the writer.
BassWriter::BassWriter(const Arrangement& song, uint64_t seed) : song_(song), seed_(seed) {
  tonicPitch_ = song_.SongKey().TonicNear(40);
}

// Octave shifts bring the chord root into 35 to 47, and the offset note gets the same shift, so it
// keeps its distance from the root. A root at 50 drops to 38; a fifth above a root at 45 stays at
// 52, outside the range.
int BassWriter::Degree(const PlacedChord& c, int offset) const {
  int root = song_.SongKey().Pitch(c.chord.degree, tonicPitch_) + c.transpose;
  int shift = 0;
  while (root + shift > 47) shift -= 12;
  while (root + shift < 35) shift += 12;
  return song_.SongKey().Pitch(c.chord.degree + offset, tonicPitch_) + c.transpose + shift;
}

int BassWriter::Root(const PlacedChord& c) const { return Degree(c, 0); }

void BassWriter::Write(TimedMidiTrack& track, int channel) const {
  Rng rng = Rng(seed_).Fork(7);
  const int stepsPerBar = song_.StepsPerBar();
  const auto& chords = song_.Chords();
  for (const PlacedChord& c : chords) {
    const PlacedSection& s = song_.Sections()[c.sectionIndex];
    const int energy = s.section.energy;
    const int steps = static_cast<int>(c.length / kTicksPerStep);
    // A chord lasting several bars is judged by the bar it starts in.
    const int barInSection = static_cast<int>((c.tick - s.startTick) / song_.TicksPerBar());
    const double scale = Arrangement::EnergyScale(energy);
    const bool finalBar = s.last && c.tick + song_.TicksPerBar() >= s.endTick;

    // The intro's first half leaves the bass out.
    if (s.section.kind == SectionKind::Intro && barInSection < s.section.bars / 2) continue;

    std::vector<Hit> hits;
    if (energy == 0 || finalBar || s.section.kind == SectionKind::Breakdown) {
      hits.push_back({0, steps, 0, 0});
    } else {
      switch (song_.Plan().bass) {
        case BassStyle::Pulse:
          for (int i = 0; i < steps; i += 2)
            hits.push_back({i, 2, (energy >= 3 && i % 16 == 14) ? 12 : 0, i % 8 == 0 ? 6 : 0});
          break;
        case BassStyle::Octaves:
          for (int i = 0; i < steps; i += 2) hits.push_back({i, 2, (i / 2) % 2 ? 12 : 0, i % 4 == 0 ? 4 : 0});
          break;
        case BassStyle::RootFifth:
          for (int i = 0; i < steps; i += 8) {
            hits.push_back({i, std::min(8, steps - i), (i % 16 == 8) ? 4 : 0, i % 16 == 0 ? 6 : 0});
          }
          if (energy >= 2 && steps >= 16) {
            hits.back().len = 6;  // room for a pickup into the next bar
            hits.push_back({14, 2, 0, -6});
          }
          break;
        case BassStyle::Syncopated: {
          static const Hit kGroove[] = {{0, 5, 0, 8}, {6, 2, 0, -4}, {10, 1, 12, 0}, {11, 3, 0, 4}, {14, 2, 4, -4}};
          // A chord shorter than the groove cuts it: 8 steps keep only the hits at 0 and 6.
          for (const Hit& h : kGroove) {
            if (h.step < steps) hits.push_back({h.step, std::min(h.len, steps - h.step), h.pitchOffset, h.accent});
          }
          break;
        }
        case BassStyle::Walking: {
          static const int kLine[] = {0, 2, 4, 5};
          for (int i = 0, n = 0; i < steps; i += 4, ++n) hits.push_back({i, 3, kLine[n % 4], n == 0 ? 6 : 0});
          break;
        }
        case BassStyle::WaltzRoot:
          for (int i = 0; i < steps; i += stepsPerBar) {
            hits.push_back({i, 4, (barInSection + i / stepsPerBar) % 2 ? 4 : 0, 6});  // root, then fifth
            if (energy >= 2) hits.push_back({i + 8, 4, 0, -8});
          }
          break;
      }
      if (energy == 1) {
        // A verse plays half the pattern: the notes on the beat.
        std::erase_if(hits, [](const Hit& h) { return h.step % 4 != 0; });
        // Two-step notes grow to three to fill part of the gap left by the erased ones, still
        // ending before the next beat.
        for (Hit& h : hits) h.len = std::max(h.len, 3);
      }
    }

    // Step into the next root from a scale step below or above.
    const PlacedChord* next = song_.NextChord(c);
    // The random draw is tested last, so it is used up only when the other conditions hold. The
    // mark -100 is set only with a next chord present, which the pitch code below relies on.
    if (next != nullptr && next->chord.degree != c.chord.degree && !hits.empty() && energy >= 2 &&
        hits.back().step >= steps - 2 && rng.Chance(0.6)) {
      hits.back().pitchOffset = -100;
    }

    for (const Hit& h : hits) {
      int pitch;
      if (h.pitchOffset == -100) {
        pitch = Degree(*next, rng.Chance(0.5) ? -1 : 1);
      } else if (h.pitchOffset == 12) {
        pitch = Root(c) + 12;
      } else {
        pitch = Degree(c, h.pitchOffset);
      }
      const uint32_t on = song_.Swing(c.tick + h.step * kTicksPerStep);
      const uint32_t off = song_.Swing(c.tick + (h.step + h.len) * kTicksPerStep);
      const int v = static_cast<int>((92 + h.accent + rng.Range(-3, 3)) * scale);
      // The gap before the next note is 20 ticks, or a quarter of a very short note: an unswung
      // two-step note of 240 ticks sounds for 220.
      track.Note(on, off - on - std::min<uint32_t>(20, (off - on) / 4), channel, pitch, v);
    }
  }
}

}  // namespace songforge
