/*
 * Turns the arrangement's placed chords into notes for two accompaniment parts. Both walk the
 * chords in order and ask Voice for pitches, passing in the previous voicing so that the notes
 * move little; each part keeps its own chain of voicings. The comping part plays the voicing in
 * the song's rhythm style, and the arpeggio spreads it over two octaves. Section energy scales the
 * velocities, and onsets go through the arrangement's swing. Each call makes its random generator
 * afresh from the seed, so neither part depends on the other having run.
 */
#include "tools/songforge/ChordWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tools/songforge/Rng.h"

namespace songforge {
namespace {

// Sums how far the notes of `a` lie from their partners in `b`. Extra notes in `a` are measured
// against the last note of `b`, so `b` must not be empty; Voice calls this only with a non-empty
// `previous`.
int Distance(const std::vector<int>& a, const std::vector<int>& b) {
  int d = 0;
  for (size_t i = 0; i < a.size(); ++i) d += std::abs(a[i] - b[std::min(i, b.size() - 1)]);
  return d;
}

// Comping rhythms for one 4/4 bar: onsets and lengths in sixteenths.
struct Stab {
  int step;
  int len;
};
const std::vector<std::vector<Stab>> kStabBars = {
    {{0, 3}, {3, 3}, {6, 4}, {10, 2}, {12, 3}},
    {{0, 2}, {6, 2}, {8, 2}, {14, 2}},
    {{0, 6}, {6, 2}, {10, 6}},
};

}  // namespace

// Tries the inversions in close position, in the octaves that fit, and keeps the lowest score.
// With no `previous` and a range of 53 to 74, pitch classes 0, 4, 7 give 60 64 67 (centre 63,
// score 0) ahead of 55 60 64 (16) and 64 67 72 (20). If classes 5, 9, 0 follow, 60 65 69 wins with
// a distance of 3.
std::vector<int> Voice(const Key& key, const PlacedChord& chord, int low, int high, const std::vector<int>& previous) {
  std::vector<int> classes;
  for (int d : chord.chord.Tones()) classes.push_back((key.Pitch(d, key.TonicNear(60)) + chord.transpose) % 12);
  const int n = static_cast<int>(classes.size());
  std::vector<int> best;
  int bestScore = 1 << 30;
  const int middle = (low + high) / 2;
  for (int inv = 0; inv < n; ++inv) {
    // Twelve neighbouring pitches hold each pitch class once, so exactly one base per inversion
    // passes the test below.
    for (int base = low; base < low + 12; ++base) {
      if (base % 12 != classes[inv]) continue;
      std::vector<int> v{base};
      // Stacks the other tones upwards, wrapping round the chord: inversion 1 of a triad takes its
      // tones in the order 1, 2, 0.
      for (int i = 1; i < n; ++i) {
        int p = v.back() + 1;
        while (p % 12 != classes[(inv + i) % n]) ++p;
        v.push_back(p);
      }
      for (int shift = 0; v.back() + shift <= high; shift += 12) {
        std::vector<int> w = v;
        for (int& p : w) p += shift;
        if (w.front() < low) continue;
        int score;
        if (previous.empty()) {
          score = std::abs((w.front() + w.back()) / 2 - middle) * 4;
        } else {
          score = Distance(w, previous);
        }
        // On a tie the earlier candidate stays, which favours the lower inversion number and then
        // the lower octave.
        if (score < bestScore) {
          bestScore = score;
          best = w;
        }
      }
    }
  }
  if (best.empty()) best.push_back(low + classes[0] % 12);
  return best;
}

ChordWriter::ChordWriter(const Arrangement& song, uint64_t seed) : song_(song), seed_(seed) {}

void ChordWriter::WriteComp(TimedMidiTrack& track, int channel) const {
  Rng rng = Rng(seed_).Fork(11);
  // Drawn once per call and whatever the style, so a song keeps one stab rhythm from start to end.
  const std::vector<Stab>& stabs = kStabBars[rng.Range(0, static_cast<int>(kStabBars.size()) - 1)];
  const CompStyle style = song_.Plan().comp;
  const int low = style == CompStyle::PowerChords ? 40 : 53;
  const int high = style == CompStyle::PowerChords ? 64 : 74;
  std::vector<int> previous;
  for (const PlacedChord& c : song_.Chords()) {
    const PlacedSection& s = song_.Sections()[c.sectionIndex];
    const int energy = s.section.energy;
    const double scale = Arrangement::EnergyScale(energy);
    const int steps = static_cast<int>(c.length / kTicksPerStep);
    // True for a chord that starts within the song's last bar; a longer one that merely reaches
    // into it does not count.
    const bool finalBar = s.last && c.tick + song_.TicksPerBar() >= s.endTick;
    std::vector<int> voicing = Voice(song_.SongKey(), c, low, high, previous);
    previous = voicing;
    if (style == CompStyle::PowerChords) {
      // Root, fifth and octave, low on the neck.
      const int pc = (song_.SongKey().Pitch(c.chord.degree, song_.SongKey().TonicNear(60)) + c.transpose) % 12;
      // The lowest pitch from 40 up with this pitch class. C++ remainders keep the sign, hence the
      // added 12: a `pc` of 0 gives -4, then 8, so the root is 48.
      const int r = 40 + ((pc - 40) % 12 + 12) % 12;
      voicing = {r, r + 7, r + 12};
    }
    // `step` and `len` are sixteenths from the chord's start, cut at its end so the notes do not
    // run into the next harmony. The release comes 30 ticks early, or a quarter of the length for
    // short notes, which leaves a gap before a repeated pitch. Velocity stays at 1 or more because
    // a MIDI note-on with velocity 0 means note-off.
    auto chord = [&](int step, int len, int velocity) {
      const uint32_t on = song_.Swing(c.tick + step * kTicksPerStep);
      const uint32_t off = song_.Swing(c.tick + std::min(steps, step + len) * kTicksPerStep);
      if (off <= on) return;
      for (int p : voicing) {
        track.Note(on, off - on - std::min<uint32_t>(30, (off - on) / 4), channel, p,
                   std::clamp(static_cast<int>(velocity * scale) + rng.Range(-3, 3), 1, 127));
      }
    };

    // Quiet sections and the last bar hold the chord; broken chords keep moving, softly.
    if ((energy == 0 || finalBar || s.section.kind == SectionKind::Breakdown) &&
        (style != CompStyle::Broken || finalBar)) {
      chord(0, steps, 72);
      continue;
    }
    switch (style) {
      case CompStyle::Pad:
        chord(0, steps, 74);
        break;
      case CompStyle::PowerChords:
        if (energy == 1) {
          for (int i = 0; i < steps; i += 4) chord(i, 1, 84);
        } else {
          for (int i = 0; i < steps; i += 2) chord(i, energy >= 3 ? 2 : 1, i % 8 == 0 ? 100 : 84);
        }
        break;
      case CompStyle::Broken: {
        // Root below, then up and down through the voicing in eighths.
        const int bass = voicing.front() - 12;
        // The modulo repeats tones when the voicing has fewer than three notes.
        const int t0 = voicing[0], t1 = voicing[1 % voicing.size()], t2 = voicing[2 % voicing.size()];
        const std::vector<int> order{bass, t0, t1, t2, t0 + 12, t2, t1, t0};
        for (int i = 0, n = 0; i < steps; i += 2, ++n) {
          const int p = order[n % order.size()];
          const uint32_t on = song_.Swing(c.tick + i * kTicksPerStep);
          // A note lasts up to three eighths while a new one starts every eighth, so they ring
          // into each other; the cap is what remains of the chord.
          const uint32_t len = std::min<uint32_t>(c.length - i * kTicksPerStep, 3 * kTicksPerQuarter / 2);
          const int v = static_cast<int>((n % 4 == 0 ? 78 : 66) * scale) + rng.Range(-4, 4);
          track.Note(on, len, channel, p, v);
        }
        break;
      }
      case CompStyle::Stabs:
        // The rhythm restarts at the chord's start. For a chord of 8 steps the first pattern plays
        // steps 0, 3 and 6, and the last stab is cut from 4 sixteenths to 2.
        for (int bar = 0; bar < steps; bar += 16) {
          for (const Stab& st : stabs) {
            if (bar + st.step < steps) chord(bar + st.step, st.len, st.step == 0 ? 90 : 80);
          }
        }
        break;
      case CompStyle::Offbeat:
        for (int i = 2; i < steps; i += 4) chord(i, 1, 88);
        break;
      case CompStyle::WaltzChords:
        for (int i = 0; i < steps; i += 4) {
          if ((i / 4) % 3 != 0) chord(i, 3, 76);
        }
        break;
    }
  }
}

void ChordWriter::WriteArpeggio(TimedMidiTrack& track, int channel) const {
  const ArpStyle style = song_.Plan().arp;
  if (style == ArpStyle::None) return;
  Rng rng = Rng(seed_).Fork(13);
  const int stride = style == ArpStyle::Sixteenths ? 1 : 2;
  // Up through two octaves of the chord and back, a shape that repeats every bar or two.
  static constexpr int kShapes[][8] = {{0, 1, 2, 3, 4, 3, 2, 1}, {0, 2, 1, 3, 2, 4, 3, 1}, {0, 1, 2, 1, 3, 2, 4, 2}};
  const int* shape = kShapes[rng.Range(0, 2)];
  std::vector<int> previous;
  for (const PlacedChord& c : song_.Chords()) {
    const PlacedSection& s = song_.Sections()[c.sectionIndex];
    if (s.section.energy < song_.Plan().arpMinEnergy || s.section.kind == SectionKind::Outro) continue;
    // Skipped sections leave `previous` alone, so the part resumes near the last chord it played.
    std::vector<int> v = Voice(song_.SongKey(), c, 60, 76, previous);
    previous = v;
    const size_t triad = std::min<size_t>(3, v.size());
    std::vector<int> tones(v.begin(), v.begin() + static_cast<long>(triad));
    // A voicing of 60 64 67 becomes 60 64 67 72 76 79, and the first shape plays 60 64 67 72 76 72
    // 67 64.
    for (size_t i = 0; i < triad; ++i) tones.push_back(v[i] + 12);
    const int steps = static_cast<int>(c.length / kTicksPerStep);
    const double scale = Arrangement::EnergyScale(s.section.energy);
    for (int i = 0, n = 0; i < steps; i += stride, ++n) {
      const int p = tones[shape[n % 8] % tones.size()];
      const uint32_t on = song_.Swing(c.tick + i * kTicksPerStep);
      const int v0 = (i % 4 == 0 ? 80 : 64) + rng.Range(-4, 4);
      track.Note(on, stride * kTicksPerStep - 20, channel, p, static_cast<int>(v0 * scale));
    }
  }
}

}  // namespace songforge
