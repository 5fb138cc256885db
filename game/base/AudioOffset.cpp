/*
 * Keeps the offset as whole milliseconds in the preferences and hands it to the audio clock in
 * seconds. SetMs stores and applies in one go, while Apply only pushes the stored value. FitTaps
 * works out an offset from taps but stores nothing.
 */
#include "game/base/AudioOffset.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClock.h"
#include "engine/io/Prefs.h"

namespace AudioOffset {

int GetMs() { return std::clamp(engine::Prefs::GetInt(kKey, 0), -kMaxMs, kMaxMs); }

void SetMs(int ms) {
  ms = std::clamp(ms, -kMaxMs, kMaxMs);
  engine::Prefs::SetInt(kKey, ms);
  engine::AudioClock::SetOffset(ms / 1000.0);
}

void Apply() { engine::AudioClock::SetOffset(GetMs() / 1000.0); }

namespace {
// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}
}  // namespace

Fit FitTaps(const std::vector<double>& clicks, const std::vector<double>& taps, double window, int minTaps) {
  std::vector<double> diffs;
  for (double click : clicks) {
    double best = window;
    bool found = false;
    for (double tap : taps) {
      const double d = tap - click;
      // Starting from `window`, a tap exactly that far away still counts.
      if (std::isfinite(d) && std::abs(d) <= std::abs(best)) {
        best = d;
        found = true;
      }
    }
    if (found) diffs.push_back(best);
  }
  Fit fit;
  fit.used = static_cast<int>(diffs.size());
  // The empty test protects Median even when minTaps is 0.
  if (diffs.empty() || fit.used < minTaps) return fit;
  const double median = Median(diffs);
  // Taps all over the place say nothing about the offset, whatever their median.
  std::vector<double> spread;
  for (double d : diffs) spread.push_back(std::abs(d - median));
  fit.spread = Median(spread);
  if (fit.spread > kMaxSpread) return fit;
  fit.ok = true;
  // Seconds to the nearest millisecond: 0.0424 gives 42.
  fit.ms = std::clamp(static_cast<int>(std::lround(median * 1000)), -kMaxMs, kMaxMs);
  return fit;
}

}  // namespace AudioOffset
