/*
 * Composes the lead melody from rules and seeded chance. The constructor draws a main, an
 * answering and a closing motif for each section kind; a motif holds rhythm and relative scale
 * steps, not pitches. Write walks the placed sections, WriteSection picks and varies motifs two
 * bars at a time, and Place turns their steps into notes against the chord at each tick. Random
 * streams are forked from one seed by label, so the draws made for one section do not disturb
 * another.
 */
#include "tools/songforge/MelodyWriter.h"

#include <algorithm>
#include <cmath>

namespace songforge {
namespace {

// The pre-chorus is capped at 1 because MakeMotif uses 1 - density as a weight, which must not go
// negative: 0.95 * 1.15 would give 1.09.
double DensityFor(SectionKind kind, double base) {
  switch (kind) {
    case SectionKind::Verse:
      return base * 0.9;
    case SectionKind::PreChorus:
      return std::min(1.0, base * 1.15);
    case SectionKind::Chorus:
      return base;
    case SectionKind::Bridge:
      return base * 0.6;
    default:
      return base * 0.8;
  }
}

// Nearest degree to `d` that belongs to `chord`, searching first in the direction the line moves.
int SnapToChord(int d, const Chord& chord, int direction) {
  if (chord.Contains(d)) return d;
  // A step of 0 counts as upward. With chord tones 0, 2 and 4, degree 3 goes to 4 on a rising or
  // repeated note and to 2 on a falling one.
  const int first = direction >= 0 ? 1 : -1;
  for (int dist = 1; dist <= 3; ++dist) {
    if (chord.Contains(d + first * dist)) return d + first * dist;
    if (chord.Contains(d - first * dist)) return d - first * dist;
  }
  return d;
}

// The seven degrees from d - 3 to d + 3 hold each class once, so for `cls` 0 to 6 the search
// succeeds and has no ties: d = 5 with class 0 gives 7.
int NearestOfClass(int d, int cls) {
  for (int dist = 0; dist <= 3; ++dist) {
    if (DegreeClass(d - dist) == cls) return d - dist;
    if (DegreeClass(d + dist) == cls) return d + dist;
  }
  return d;
}

}  // namespace

// Keeps a reference to `song`, which must outlive the writer.
MelodyWriter::MelodyWriter(const Arrangement& song, uint64_t seed) : song_(song), seed_(seed) {
  tonicPitch_ = song_.SongKey().TonicNear(song_.Plan().band.leadCenter - 4);
  const Rng root(seed);
  for (int k = 0; k < kSectionKinds; ++k) {
    const auto kind = static_cast<SectionKind>(k);
    // Fork does not advance `root`, so a kind's motifs do not depend on the kinds before it.
    // Within a kind the order of the draws matters: swapping the MakeMotif calls changes the
    // tunes.
    Rng rng = root.Fork(100 + k);
    const double density = DensityFor(kind, song_.Plan().melodyDensity);
    const bool hook = kind == SectionKind::Chorus && rng.Chance(0.6);
    main_[k] = MakeMotif(rng, density, hook, nullptr);
    answer_[k] = MakeMotif(rng, density, false, &main_[k]);
    closing_[k] = MakeMotif(rng, density * 0.8, false, nullptr);
  }
}

// `position` is the sum of the steps so far, `progress` the percentage of the motif already
// passed.
int MelodyWriter::NextStep(Rng& rng, int previous, int position, int progress) const {
  // After a leap the line turns back by a step; otherwise mostly steps, some thirds, rare leaps.
  if (std::abs(previous) >= 3) return previous > 0 ? -1 : 1;
  // Weights for sizes 0 to 4. They add up to 9.5, so a single step comes up about 47% of the time.
  static constexpr double kSizes[] = {1.2, 4.5, 2.5, 0.8, 0.5};
  const int size = rng.Weighted(kSizes);
  if (size == 0) return 0;
  double up = progress < 50 ? 0.6 : 0.4;  // an arch over the motif
  // Far from the start the range overrides the arch and pulls the line back towards it.
  if (position > 4) up = 0.2;
  if (position < -3) up = 0.8;
  return rng.Chance(up) ? size : -size;
}

// Lays the rhythm from left to right and draws a step for each note as it is placed. In 4/4 a bar
// is 16 steps, so the motif is 32 long and free rhythm stops at 24, or at 16 for a hook, whose
// second bar is copied from the first.
MelodyWriter::Motif MelodyWriter::MakeMotif(Rng& rng, double density, bool hook, const Motif* keepFirstBar) const {
  const int bar = song_.StepsPerBar();
  const int total = 2 * bar;
  const int endZone = total - 8;  // the held last note starts on a beat of the second bar
  Motif m;
  int pos = 0;
  int position = 0;
  int previous = 0;
  auto push = [&](int on, int len) {
    const int step = m.notes.empty() ? rng.Range(-1, 2) : NextStep(rng, previous, position, on * 100 / total);
    position += step;
    previous = step;
    m.notes.push_back(MotifNote{on, len, step});
  };

  if (keepFirstBar != nullptr) {
    for (const MotifNote& n : keepFirstBar->notes) {
      if (n.on >= bar) break;
      m.notes.push_back(n);
      position += n.step;
      previous = n.step;
      pos = n.on + n.len;
    }
    // A kept note may ring past the bar line, so new notes wait for its end; a first bar that
    // closes with a rest resumes at the bar line.
    pos = std::max(pos, bar);
  } else if (rng.Chance(0.3)) {
    pos = rng.Chance(0.5) ? 2 : 4;  // start after a short rest, like a singer taking a breath
  }

  const int rhythmEnd = hook ? bar : endZone;
  while (pos < rhythmEnd) {
    const int room = rhythmEnd - pos;
    // From pos 2, two steps land on beat 4, while four steps reach 6, which is off the beat again
    // and comes back here.
    if (pos % 4 != 0) {
      // Off the beat: an eighth back onto the beat, or a syncopated quarter across it.
      const int len = (room >= 6 && rng.Chance(0.35)) ? 6 - pos % 4 : 4 - pos % 4;
      push(pos, std::min(len, room));
      pos += std::min(len, room);
      continue;
    }
    const double d = density;
    // At density 0.5 a quarter weighs 3.0, two eighths 2.0 and a half note 1.1. A zero weight is
    // never picked, which keeps the eight-step patterns from running past rhythmEnd.
    const double weights[] = {
        3.0,                                // quarter
        3.0 * d + 0.5,                      // two eighths
        1.2 * d,                            // dotted eighth and sixteenth
        0.8 * d * d,                        // two sixteenths and an eighth
        room >= 8 ? 2.2 * (1.0 - d) : 0.0,  // half note
        room >= 8 ? 1.4 : 0.0,              // eighth, quarter, eighth
        0.6 * (1.0 - d),                    // quarter rest
        1.0,                                // eighth rest and eighth
    };
    switch (rng.Weighted(weights)) {
      case 0:
        push(pos, 4);
        pos += 4;
        break;
      case 1:
        push(pos, 2);
        push(pos + 2, 2);
        pos += 4;
        break;
      case 2:
        push(pos, 3);
        push(pos + 3, 1);
        pos += 4;
        break;
      case 3:
        push(pos, 1);
        push(pos + 1, 1);
        push(pos + 2, 2);
        pos += 4;
        break;
      case 4:
        push(pos, 8);
        pos += 8;
        break;
      case 5:
        push(pos, 2);
        push(pos + 2, 4);
        push(pos + 6, 2);
        pos += 8;
        break;
      case 6:
        pos += 4;
        break;
      default:
        push(pos + 2, 2);
        pos += 4;
        break;
    }
  }
  if (hook) {
    // A hook says its first bar twice; the repeat bends its last notes.
    const size_t firstBar = m.notes.size();
    for (size_t i = 0; i < firstBar; ++i) {
      MotifNote n = m.notes[i];
      n.on += bar;
      // Notes that would run into the held ending are dropped.
      if (n.on + n.len > endZone) break;
      // Steps are relative, so the repeat must undo the first bar's travel: if that bar began at 1
      // and ended at 5, the step is 1 - 5 = -4.
      if (i == 0) n.step = -position + m.notes[0].step;  // back to where the bar began
      if (i + 2 >= firstBar) n.step = NextStep(rng, previous, position, 80);
      position += n.step;
      previous = n.step;
      m.notes.push_back(n);
    }
  }
  // Every motif ends on a held note and a breath.
  const int last = (rng.Chance(0.7) ? 6 : 4);
  // Takes 6 or 4 of the 8 steps left, so at least 2 stay silent before the next motif.
  push(endZone, std::min(last, total - endZone));
  if (m.notes.size() < 3) {
    // Too sparse to sing: fill the first beats.
    Motif filled;
    filled.notes.push_back(MotifNote{0, 4, 0});
    filled.notes.push_back(MotifNote{4, 4, 1});
    for (const MotifNote& n : m.notes) {
      if (n.on >= 8) filled.notes.push_back(n);
    }
    return filled;
  }
  return m;
}

MelodyWriter::Motif MelodyWriter::Vary(const Motif& motif, Rng& rng, int changes) const {
  Motif m = motif;
  if (m.notes.size() < 3) return m;
  for (int i = 0; i < changes; ++i) {
    // `at` avoids the first and last notes, so at + 1 exists and the motif keeps its start and its
    // final degree. Steps 0, 2, -1 may become 0, 3, -2, which still add up to 1.
    const int at = rng.Range(1, static_cast<int>(m.notes.size()) - 2);
    const int delta = rng.Chance(0.5) ? 1 : -1;
    m.notes[at].step += delta;
    m.notes[at + 1].step -= delta;  // the line after the changed note stays where it was
  }
  if (rng.Chance(0.4)) {
    // Split one longer note into two: same shape, new rhythm.
    for (size_t i = 1; i + 1 < m.notes.size(); ++i) {
      // A quarter at step 8 becomes eighths at 8 and 10. The following note's step absorbs the
      // added one, and is adjusted before the insert shifts the indices.
      if (m.notes[i].len == 4 && rng.Chance(0.5)) {
        MotifNote second{m.notes[i].on + 2, 2, rng.Chance(0.5) ? 1 : -1};
        m.notes[i].len = 2;
        m.notes[i + 1].step -= second.step;
        m.notes.insert(m.notes.begin() + static_cast<long>(i) + 1, second);
        break;
      }
    }
  }
  return m;
}

// Starting degrees above the tonic; they rise from verse (0) through pre-chorus (2) to chorus (4,
// the fifth), which lifts the tune.
int MelodyWriter::AnchorFor(SectionKind kind) const {
  switch (kind) {
    case SectionKind::Verse:
      return 0;
    case SectionKind::PreChorus:
      return 2;
    case SectionKind::Chorus:
      return 4;
    case SectionKind::Bridge:
      return 1;
    default:
      return 2;
  }
}

void MelodyWriter::Place(const Motif& motif, uint32_t start, uint32_t limit, int anchor, int velocity, Ending ending,
                         int transpose, TimedMidiTrack& track, int channel) const {
  // The motif follows the harmony: it starts on the chord tone nearest the section's anchor.
  anchor = SnapToChord(anchor, song_.ChordAt(start).chord, 1);
  int degree = anchor;
  int previousPitch = -1;
  // Strong positions fall every half bar in 4/4, otherwise every 12 steps, one bar of 3/4.
  const int strongEvery = song_.BeatsPerBar() == 4 ? 8 : 12;
  for (size_t i = 0; i < motif.notes.size(); ++i) {
    const MotifNote& n = motif.notes[i];
    degree += n.step;
    const uint32_t tick = start + n.on * kTicksPerStep;
    // A motif cut off here does not reach its last note, so its ending is not applied.
    if (tick >= limit) break;
    uint32_t end = std::min(limit, tick + n.len * kTicksPerStep);
    const Chord& chord = song_.ChordAt(tick).chord;
    int d = degree;
    const bool strong = n.on % strongEvery == 0 || n.len >= 4;
    if (strong) d = SnapToChord(d, chord, n.step);
    degree = d;  // the line goes on from where it landed
    const bool lastNote = i + 1 == motif.notes.size();
    if (lastNote && ending == Ending::Home) {
      // Home means the tonic if the chord holds it, otherwise the chord's root, so the cadence
      // agrees with the harmony.
      d = chord.Contains(0) ? NearestOfClass(d, 0) : NearestOfClass(d, DegreeClass(chord.degree));
    } else if (lastNote && ending == Ending::Open) {
      d = SnapToChord(d, chord, n.step);
    }
    int pitch = song_.SongKey().Pitch(d, tonicPitch_) + transpose;
    // A scale degree is one or two semitones, so the correction shrinks the leap from 6 to 5 or 4.
    // The last note is exempt to keep its cadence.
    if (previousPitch >= 0 && std::abs(pitch - previousPitch) == 6 && !lastNote) {
      // No tritone leaps: step one degree towards the previous note.
      d += pitch > previousPitch ? -1 : 1;
      degree = d;
      pitch = song_.SongKey().Pitch(d, tonicPitch_) + transpose;
    }
    // Octave shifts hold the pitch between center - 12 and center + 14: with center 72, 87 becomes
    // 75. `degree` is not shifted, so the contour continues as written.
    const int center = song_.Plan().band.leadCenter;
    while (pitch > center + 14) pitch -= 12;
    while (pitch < center - 12) pitch += 12;
    previousPitch = pitch;
    int v = velocity + (n.on % strongEvery == 0 ? 8 : (n.on % 4 == 0 ? 3 : -2));
    const uint32_t on = song_.Swing(tick);
    end = song_.Swing(end);
    // A short silence separates the notes. One no longer than the gap sounds for half its length
    // plus a tick, so 24 ticks become 13 and the length cannot reach zero.
    const uint32_t gap = (end - on) > kTicksPerQuarter ? 40 : 24;
    track.Note(on, end - on > gap ? end - on - gap : (end - on) / 2 + 1, channel, pitch, std::clamp(v, 1, 127));
  }
}

// The chorus anchor 4 less 4 is degree 0, so the song ends on the tonic. It fills the last bar,
// which WriteSection keeps clear through the limit it passes to Place.
void MelodyWriter::FinalNote(const PlacedSection& s, TimedMidiTrack& track, int channel) const {
  const uint32_t at = s.endTick - song_.TicksPerBar();
  const int pitch = song_.SongKey().Pitch(AnchorFor(SectionKind::Chorus) - 4, tonicPitch_) + s.section.transpose;
  track.Note(at, song_.TicksPerBar() - 60, channel, pitch,
             static_cast<int>(96 * Arrangement::EnergyScale(s.section.energy)));
}

void MelodyWriter::WriteSection(const PlacedSection& s, TimedMidiTrack& track, int channel) {
  const SectionKind kind = s.section.kind;
  const int k = static_cast<int>(kind);
  const int bars = s.section.bars;
  // Melody is placed in two-bar units; an odd last bar starts no motif.
  const int units = bars / 2;
  const uint32_t unitTicks = 2 * song_.TicksPerBar();
  const int velocity = static_cast<int>(96 * Arrangement::EnergyScale(s.section.energy));

  if (kind == SectionKind::Breakdown) return;
  if (kind == SectionKind::Intro) {
    // A long intro hints at the chorus in its second half.
    if (bars < 8) return;
    const int chorus = static_cast<int>(SectionKind::Chorus);
    // In an 8-bar intro the hint begins after four bars, with the main motif and then the answer.
    const uint32_t from = s.startTick + (bars - 4) * song_.TicksPerBar();
    Place(main_[chorus], from, s.endTick, AnchorFor(SectionKind::Chorus) - 2, velocity - 10, Ending::Open,
          s.section.transpose, track, channel);
    Place(answer_[chorus], from + unitTicks, s.endTick, AnchorFor(SectionKind::Chorus) - 2, velocity - 10, Ending::Open,
          s.section.transpose, track, channel);
    return;
  }
  if (kind == SectionKind::Outro) {
    const int chorus = static_cast<int>(SectionKind::Chorus);
    // Each unit is 6 softer than the one before.
    for (int u = 0; u < units; ++u) {
      const Motif& m = (u % 2 == 0) ? main_[chorus] : answer_[chorus];
      Place(m, s.startTick + u * unitTicks, s.endTick - song_.TicksPerBar(), AnchorFor(SectionKind::Chorus),
            velocity - 6 * u, Ending::Home, s.section.transpose, track, channel);
    }
    if (s.last) FinalNote(s, track, channel);
    return;
  }

  // Second verses keep the tune and change a few notes of it; choruses never change.
  const bool chorus = kind == SectionKind::Chorus;
  Motif main = main_[k];
  Motif answer = answer_[k];
  if (!chorus && s.occurrence > 0) {
    // Rebuilt from the seed, so the changes depend on kind and occurrence, not on what was written
    // earlier.
    Rng var = Rng(seed_).Fork(5000 + s.occurrence * 10 + k);
    main = Vary(main, var, 2);
    answer = Vary(answer, var, 1);
  }
  // Choruses share one label and so draw the same variations; other sections fork by index. The
  // three Vary calls use one stream, so their order is part of the result.
  Rng rng = Rng(seed_).Fork(chorus ? 1000 + k : 2000 + s.index);
  const Motif varied = Vary(main, rng, 1);
  const Motif secondMain = Vary(main, rng, 1);
  const Motif secondAnswer = Vary(answer, rng, 2);
  const int anchor = AnchorFor(kind);
  const uint32_t limit = s.last ? s.endTick - song_.TicksPerBar() : s.endTick;
  for (int u = 0; u < units; ++u) {
    // Sixteen bars make eight units: 0 to 3 run main, answer, varied, closing, and 4 to 7 repeat
    // that with the second main and answer.
    const int inGroup = u % 4;
    const bool second = (u / 4) % 2 == 1;
    const Motif* m = nullptr;
    Ending ending = Ending::None;
    switch (inGroup) {
      case 0:
        m = second ? &secondMain : &main;
        break;
      case 1:
        m = second ? &secondAnswer : &answer;
        ending = Ending::Open;
        break;
      case 2:
        m = &varied;
        break;
      default:
        m = &closing_[k];
        ending = Ending::Home;
        break;
    }
    int a = anchor;
    if (kind == SectionKind::PreChorus) {
      a += u;  // climbs towards the chorus, and stays open
      ending = Ending::Open;
    }
    // Sections that stop before a closing phrase still resolve: a 4-bar chorus brings its answer
    // home.
    if (u + 1 == units && kind != SectionKind::PreChorus) ending = Ending::Home;
    Place(*m, s.startTick + u * unitTicks, limit, a, velocity, ending, s.section.transpose, track, channel);
  }
  if (s.last) FinalNote(s, track, channel);
}

void MelodyWriter::Write(TimedMidiTrack& track, int channel) {
  for (const PlacedSection& s : song_.Sections()) WriteSection(s, track, channel);
}

}  // namespace songforge
