#include "game/audionotes/BeatNotes.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace audionotes {

namespace {
// In frames of 10 ms.
constexpr std::size_t kPeakBefore = 3, kPeakAfter = 3;    // a peak is the largest within these
constexpr std::size_t kMeanBefore = 10, kMeanAfter = 7;   // local mean the peak must stand above
constexpr std::size_t kLongBefore = 150, kLongAfter = 7;  // the song's level around it
constexpr std::size_t kMinOnsetGap = 3;
constexpr float kFloor = 0.3f;           // in log-magnitude units
constexpr std::size_t kTempoHalf = 400;  // tempo window: 8 s around its centre
constexpr std::size_t kTempoEvery = 100;
constexpr std::size_t kLookahead = kTempoHalf;  // beats lag the strength by this much
constexpr double kMinLag = 25, kMaxLag = 150;   // 240 .. 40 beats a minute
constexpr double kPreferredLag = 43;            // 140 beats a minute
constexpr double kPriorOctaves = 0.7;
constexpr double kTightness = 80;
constexpr double kCompoundComb = 0.9, kCompoundEighth = 0.3;  // see EstimateTempo
constexpr std::size_t kSettleEvery = 500, kSettleBehind = 800, kKeep = 2000;
constexpr std::size_t kGateMemory = 16;
constexpr float kWeakBeat = 0.7f;                              // of the recent beats' median onset: below it, no note
constexpr double kGate = 0.05;                                 // seconds between a beat and its onset
constexpr double kThin = 0.8;                                  // the run's least gap between obstacles
constexpr double kCost = 0.1, kLongGap = 2.0, kGapCost = 0.5;  // choosing the notes (see Choose)
}  // namespace

BeatNotes::BeatNotes(double frameSeconds, bool keepOnsets) : frameSeconds_(frameSeconds), keepOnsets_(keepOnsets) {}

void BeatNotes::Push(float strength, float pitched) {
  odf_.push_back(strength);
  pitched_.push_back(pitched);
  const std::size_t have = Available();
  while (nextPeak_ + kLongAfter < have) PickPeak(nextPeak_++);
  while (nextStep_ + kLookahead < have) Step(nextStep_++);
  // The strength is kept for the tempo window and the peak picker's long mean.
  const std::size_t keepFrom = std::min(nextStep_ > kTempoHalf ? nextStep_ - kTempoHalf : 0,
                                        nextPeak_ > kLongBefore ? nextPeak_ - kLongBefore : 0);
  while (odfBase_ < keepFrom && !odf_.empty()) {
    odf_.pop_front();
    pitched_.pop_front();
    ++odfBase_;
  }
}

void BeatNotes::Finish() {
  if (finished_) return;
  finished_ = true;
  const std::size_t have = Available();
  while (nextPeak_ < have) PickPeak(nextPeak_++);
  while (nextStep_ < have) Step(nextStep_++);
  Settle(have, true);
  Choose();
}

void BeatNotes::PickPeak(std::size_t n) {
  const std::size_t have = Available();
  const float v = At(n);
  if (v <= 0) return;
  const std::size_t lo = n >= kPeakBefore ? n - kPeakBefore : 0;
  for (std::size_t i = std::max(lo, odfBase_); i <= std::min(n + kPeakAfter, have - 1); ++i)
    if (At(i) > v || (At(i) == v && i < n)) return;
  auto mean = [&](std::size_t before, std::size_t after) {
    const std::size_t a = std::max(n >= before ? n - before : 0, odfBase_);
    const std::size_t b = std::min(n + after, have - 1);
    double sum = 0;
    for (std::size_t i = a; i <= b; ++i) sum += At(i);
    return sum / static_cast<double>(b - a + 1);
  };
  const double local = mean(kMeanBefore, kMeanAfter);
  const double level = mean(kLongBefore, kLongAfter);
  // The floor is far below any played note's rise and far above what the encoder's noise makes
  // of a steady tone.
  if (v < 1.2 * local + 0.3 * level || v < kFloor) return;
  if (anyOnset_ && n - lastOnsetFrame_ < kMinOnsetGap) return;
  anyOnset_ = true;
  lastOnsetFrame_ = n;
  // Parabolic refinement of the peak between frames.
  double offset = 0;
  if (n > odfBase_ && n + 1 < have) {
    const double a = At(n - 1), b = v, c = At(n + 1);
    const double d = a - 2 * b + c;
    if (d < 0) offset = std::clamp(0.5 * (a - c) / d, -0.5, 0.5);
  }
  const double seconds = (static_cast<double>(n) + offset) * frameSeconds_;
  float pitched = 0;
  for (std::size_t i = std::max(lo, odfBase_); i <= std::min(n + kPeakAfter, have - 1); ++i)
    pitched = std::max(pitched, pitched_[i - odfBase_]);
  recentOnsets_.push_back({seconds, v / static_cast<float>(level), pitched});
  if (keepOnsets_) onsets.push_back(static_cast<float>(seconds));
}

void BeatNotes::EstimateTempo(std::size_t centre) {
  const std::size_t have = Available();
  const std::size_t a = std::max(centre >= kTempoHalf ? centre - kTempoHalf : 0, odfBase_);
  const std::size_t b = std::min(centre + kTempoHalf, have);
  if (b <= a + 2 * static_cast<std::size_t>(kMaxLag)) return;
  const std::size_t n = b - a;
  std::vector<double> x(n);
  double mean = 0;
  for (std::size_t i = 0; i < n; ++i) mean += x[i] = At(a + i);
  mean /= static_cast<double>(n);
  double var = 0;
  for (double& v : x) {
    v -= mean;
    var += v * v;
  }
  if (var <= 1e-9) return;
  scale_ = std::sqrt(var / static_cast<double>(n)) + 1e-6;
  const auto maxLag = static_cast<std::size_t>(kMaxLag) + 1;
  std::vector<double> r(4 * maxLag + 2, 0.0);
  for (std::size_t lag = 1; lag < r.size() && lag < n; ++lag) {
    double s = 0;
    for (std::size_t i = lag; i < n; ++i) s += x[i] * x[i - lag];
    r[lag] = s / (var * static_cast<double>(n - lag) / static_cast<double>(n));
  }
  // A beat's multiples show in the autocorrelation as well: counting them keeps the tracker
  // from a period of one and a half beats, whose double is a whole number of beats.
  std::vector<double> comb(maxLag + 1, 0.0);
  for (std::size_t lag = static_cast<std::size_t>(kMinLag); lag <= static_cast<std::size_t>(kMaxLag); ++lag)
    for (std::size_t k = 1; k <= 4; ++k) {
      const std::size_t at = k * lag;
      comb[lag] += std::max({r[at - 1], r[at], r[at + 1]}) / static_cast<double>(k);
    }
  double best = -1e30, bestLag = 0;
  for (std::size_t lag = static_cast<std::size_t>(kMinLag); lag <= static_cast<std::size_t>(kMaxLag); ++lag) {
    const double octaves = std::log2(static_cast<double>(lag) / kPreferredLag);
    double w = std::exp(-0.5 * octaves * octaves / (kPriorOctaves * kPriorOctaves));
    if (havePeriod_) {
      const double drift = std::log2(static_cast<double>(lag) / period_);
      w *= 1 + 1.0 * std::exp(-0.5 * drift * drift / (0.08 * 0.08));
    }
    const double s = comb[lag] * w;
    if (s > best) {
      best = s;
      bestLag = static_cast<double>(lag);
    }
  }
  // A figure of three eighths over a beat of two (a 3+3+2 riff, a dotted rhythm): the figure's
  // period repeats as strongly as the two eighths inside it, and the eighth itself stands out. The
  // beat is the two eighths, as such songs are written and counted.
  if (bestLag > 0) {
    const auto l = static_cast<std::size_t>(bestLag);
    const auto twoThirds = static_cast<std::size_t>(std::lround(2.0 * bestLag / 3));
    const auto third = static_cast<std::size_t>(std::lround(bestLag / 3));
    if (twoThirds > static_cast<std::size_t>(kMinLag) && third >= 2) {
      std::size_t at = twoThirds - 1;
      for (std::size_t i = twoThirds; i <= twoThirds + 1; ++i)
        if (comb[i] > comb[at]) at = i;
      const double eighth = std::max({r[third - 1], r[third], r[third + 1]});
      if (comb[at] >= kCompoundComb * comb[l] && eighth >= kCompoundEighth) bestLag = static_cast<double>(at);
    }
  }
  if (bestLag <= 0 || best <= 0) return;
  const auto l = static_cast<std::size_t>(bestLag);
  if (l > static_cast<std::size_t>(kMinLag) && l < static_cast<std::size_t>(kMaxLag)) {
    const double p = r[l - 1], q = r[l], s = r[l + 1];
    const double d = p - 2 * q + s;
    if (d < 0) bestLag += std::clamp(0.5 * (p - s) / d, -0.5, 0.5);
  }
  period_ = bestLag;
  havePeriod_ = true;
  const float bpm = static_cast<float>(60.0 / (period_ * frameSeconds_));
  const float at = static_cast<float>(static_cast<double>(centre) * frameSeconds_);
  if (tempo.empty() || std::abs(bpm / tempo.back().bpm - 1) > 0.04f) tempo.push_back({at, bpm});
}

void BeatNotes::Step(std::size_t t) {
  if (t % kTempoEvery == 0) EstimateTempo(t);
  const double o = At(t) / scale_;
  const auto lo = static_cast<long>(t) - static_cast<long>(std::lround(2 * period_));
  const auto hi = static_cast<long>(t) - static_cast<long>(std::lround(period_ / 2));
  double best = 0;
  long from = -1;
  for (long tau = std::max(lo, static_cast<long>(stateBase_)); tau <= hi; ++tau) {
    const double d = std::log(static_cast<double>(static_cast<long>(t) - tau) / period_);
    const double s = score_[static_cast<std::size_t>(tau) - stateBase_] - kTightness * d * d;
    if (s > best) {
      best = s;
      from = tau;
    }
  }
  score_.push_back(o + best);
  back_.push_back(from);
  if ((t + 1) % kSettleEvery == 0) Settle(t + 1, false);
}

void BeatNotes::Settle(std::size_t upTo, bool all) {
  const std::size_t end = stateBase_ + score_.size();
  if (upTo > end) upTo = end;
  if (upTo <= stateBase_) return;
  // The best beat among the last period's frames, and the path back from it.
  const auto span = static_cast<std::size_t>(std::lround(period_));
  std::size_t bestAt = upTo - 1;
  for (std::size_t i = upTo > stateBase_ + span ? upTo - span : stateBase_; i < upTo; ++i)
    if (score_[i - stateBase_] > score_[bestAt - stateBase_]) bestAt = i;
  std::vector<long> path;
  for (long f = static_cast<long>(bestAt); f > lastBeat_ && f >= static_cast<long>(stateBase_);
       f = back_[static_cast<std::size_t>(f) - stateBase_])
    path.push_back(f);
  std::reverse(path.begin(), path.end());
  const long settleBefore = all ? static_cast<long>(upTo) : static_cast<long>(upTo) - static_cast<long>(kSettleBehind);
  for (long f : path) {
    if (f >= settleBefore) break;
    if (lastBeat_ >= 0 && static_cast<double>(f - lastBeat_) < 0.5 * period_) continue;
    if (lastBeat_ >= 0) intervals_.push_back(static_cast<double>(f - lastBeat_) * frameSeconds_);
    lastBeat_ = f;
    const double seconds = static_cast<double>(f) * frameSeconds_;
    beats.push_back(static_cast<float>(seconds));
    Gate(seconds);
  }
  // Old state no path will reach back to any more.
  while (score_.size() > kKeep && stateBase_ + kKeep < upTo) {
    score_.pop_front();
    back_.pop_front();
    ++stateBase_;
  }
}

void BeatNotes::Gate(double beat) {
  while (!recentOnsets_.empty() && recentOnsets_.front().seconds < beat - kGate) recentOnsets_.pop_front();
  double best = -1;
  float strength = 0, pitched = 0;
  for (const Onset& o : recentOnsets_) {
    if (o.seconds > beat + kGate) break;
    if (best < 0 || std::abs(o.seconds - beat) < std::abs(best - beat)) {
      best = o.seconds;
      strength = o.strength;
      pitched = o.pitched;
    }
  }
  Candidate c{beat, -1, 0, static_cast<float>(period_ * frameSeconds_)};
  if (best >= 0 && best > lastOnsetTaken_) {
    lastOnsetTaken_ = best;
    c.onset = best;
    // Against the beats just before: an onset much weaker than theirs, or with much less new
    // pitch in it, is the accompaniment going on under a held or resting tune.
    auto median = [](std::deque<float>& recent, float v) {
      recent.push_back(v);
      if (recent.size() > kGateMemory) recent.pop_front();
      std::vector<float> sorted(recent.begin(), recent.end());
      std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
      return sorted[sorted.size() / 2];
    };
    const float ms = median(gated_, strength), mp = median(gatedPitched_, pitched);
    if (strength < kWeakBeat * ms) c.onset = -1;
    const double pitchedRise = std::log((pitched + 1e-3) / (mp + 1e-3));
    const double rise = std::log((strength + 1e-3) / (ms + 1e-3));
    c.likely = static_cast<float>(1 / (1 + std::exp(-(0.5 + 2 * pitchedRise + rise))));
  }
  candidates_.push_back(c);
}

void BeatNotes::Choose() {
  const std::size_t n = candidates_.size();
  // How likely each beat is to stay a note once the run thins the list: thinning keeps the last
  // note and, going back, each note at least kThin before the one kept after it, so a beat stays
  // when it is a note and none of the beats kept in the kThin after it is.
  std::vector<double> stays(n, 0.0);
  for (std::size_t i = n; i-- > 0;) {
    double later = 0;
    for (std::size_t j = i + 1; j < n && candidates_[j].beat - candidates_[i].beat < kThin; ++j) later += stays[j];
    stays[i] = candidates_[i].likely * std::max(0.0, 1 - later);
  }
  // The notes: onsets at least kThin apart (so the run's thinning keeps them all), as many of the
  // likely ones as can be had, each costing kCost, and a stretch longer than kLongGap without a
  // note costing more the longer it is (a level needs something to dodge).
  std::vector<double> score(n, -1e300);
  std::vector<long> from(n, -1);
  // The best of score[j] + kGapCost * onset[j] over the notes more than kLongGap back.
  double farBest = -1e300;
  long farAt = -1;
  std::size_t far = 0;
  std::size_t nearFrom = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Candidate& c = candidates_[i];
    if (c.onset < 0) continue;
    while (far < i && (candidates_[far].onset < 0 || c.onset - candidates_[far].onset > kLongGap)) {
      if (candidates_[far].onset >= 0 && score[far] + kGapCost * candidates_[far].onset > farBest) {
        farBest = score[far] + kGapCost * candidates_[far].onset;
        farAt = static_cast<long>(far);
      }
      ++far;
    }
    // A start: the time since the song began beyond kLongGap costs as a gap does.
    double best = -kGapCost * std::max(0.0, c.onset - kLongGap);
    long at = -1;
    if (farAt >= 0) {
      const double v = farBest - kGapCost * (c.onset - kLongGap);
      if (v > best) {
        best = v;
        at = farAt;
      }
    }
    while (nearFrom < i && candidates_[nearFrom].onset >= 0 && c.onset - candidates_[nearFrom].onset > kLongGap)
      ++nearFrom;
    for (std::size_t j = std::max(nearFrom, far); j < i; ++j) {
      const Candidate& d = candidates_[j];
      // A little over kThin: the times become floats, whose rounding must not bring two notes
      // under the run's gap (in an hour-long song a float is exact to a quarter of a millisecond).
      if (d.onset < 0 || c.onset - d.onset < kThin + 1e-3 || score[j] <= best) continue;
      best = score[j];
      at = static_cast<long>(j);
    }
    score[i] = best + stays[i] - kCost;
    from[i] = at;
  }
  // The best ending, the end of the song beyond its last note costing as a gap.
  long end = -1;
  double endBest = -1e300;
  const double last = n ? candidates_.back().beat : 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (candidates_[i].onset < 0) continue;
    const double v = score[i] - kGapCost * std::max(0.0, last - candidates_[i].onset - kLongGap);
    if (v > endBest) {
      endBest = v;
      end = static_cast<long>(i);
    }
  }
  std::vector<std::size_t> chosen;
  for (long i = end; i >= 0; i = from[static_cast<std::size_t>(i)]) chosen.push_back(static_cast<std::size_t>(i));
  std::reverse(chosen.begin(), chosen.end());
  notes.clear();
  notes.reserve(chosen.size());
  for (std::size_t i : chosen) {
    NoteData note;
    note.timeAppear = static_cast<float>(candidates_[i].onset);
    note.duration = candidates_[i].period;
    note.noteOrder = static_cast<std::int32_t>(notes.size());
    note.numberNoteID = 1;
    notes.push_back(note);
  }
}

float BeatNotes::MainBpm() const {
  if (intervals_.empty()) return 0;
  std::vector<double> v = intervals_;
  std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
  const double median = v[v.size() / 2];
  return median > 0 ? static_cast<float>(60.0 / median) : 0.0f;
}

}  // namespace audionotes
