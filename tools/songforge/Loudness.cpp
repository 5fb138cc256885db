#include "tools/songforge/Loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <deque>

namespace songforge {

bool MeasureLoudness(std::span<const float> interleaved, int channels, int rate, LoudnessFigures& out,
                     std::string& error) {
  if (channels <= 0 || rate <= 0 || interleaved.size() < static_cast<size_t>(channels)) {
    error = "no audio to measure";
    return false;
  }
  ebur128_state* st = ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(rate),
                                   EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
  if (!st) {
    error = "libebur128 could not start";
    return false;
  }
  size_t frames = interleaved.size() / static_cast<size_t>(channels);
  int rc = ebur128_add_frames_float(st, interleaved.data(), frames);
  double lufs = 0, peak = 0;
  if (rc == EBUR128_SUCCESS) rc = ebur128_loudness_global(st, &lufs);
  for (int c = 0; rc == EBUR128_SUCCESS && c < channels; ++c) {
    double p = 0;
    rc = ebur128_true_peak(st, static_cast<unsigned>(c), &p);
    peak = std::max(peak, p);
  }
  ebur128_destroy(&st);
  if (rc != EBUR128_SUCCESS) {
    error = "libebur128 failed to measure (code " + std::to_string(rc) + ")";
    return false;
  }
  out.integratedLufs = lufs;
  out.truePeakDbtp = peak > 0 ? 20.0 * std::log10(peak) : -HUGE_VAL;
  return true;
}

void LimitPeaks(std::vector<float>& stereo, int rate, float ceiling) {
  const size_t frames = stereo.size() / 2;
  if (frames == 0 || ceiling <= 0) return;
  // The gain each frame needs on its own.
  std::vector<float> need(frames);
  bool any = false;
  for (size_t f = 0; f < frames; ++f) {
    float e = std::max(std::fabs(stereo[2 * f]), std::fabs(stereo[2 * f + 1]));
    need[f] = e > ceiling ? ceiling / e : 1.0f;
    any |= need[f] < 1.0f;
  }
  if (!any) return;
  // Hold the lowest need over a window around each frame (a sliding minimum), so the gain is
  // already down when a peak arrives and stays down through it.
  const size_t hold = std::max<size_t>(1, static_cast<size_t>(0.002 * rate));
  std::vector<float> held(frames);
  std::deque<size_t> window;  // frames of the window, their needs rising from the front
  size_t next = 0;
  for (size_t at = 0; at < frames; ++at) {
    for (size_t hi = std::min(frames - 1, at + hold); next <= hi; ++next) {
      while (!window.empty() && need[window.back()] >= need[next]) window.pop_back();
      window.push_back(next);
    }
    while (window.front() + hold < at) window.pop_front();
    held[at] = need[window.front()];
  }
  // Recover slowly after a peak (release), and come down smoothly before one (attack, backwards);
  // both only ever lower the gain below what a frame needs.
  const float release = 1.0f - std::exp(-1.0f / (0.080f * static_cast<float>(rate)));
  const float attack = 1.0f - std::exp(-1.0f / (0.002f * static_cast<float>(rate)));
  float g = 1.0f;
  for (size_t f = 0; f < frames; ++f) {
    g = std::min(held[f], g + (1.0f - g) * release);
    held[f] = g;
  }
  g = 1.0f;
  for (size_t f = frames; f-- > 0;) {
    g = std::min(held[f], g + (1.0f - g) * attack);
    stereo[2 * f] *= g;
    stereo[2 * f + 1] *= g;
  }
}

LoudnessFigures NormalizeLoudness(std::vector<float>& stereo, int rate, const LoudnessTarget& target,
                                  double sampleCeilingDbfs) {
  LoudnessFigures now;
  std::string err;
  if (!MeasureLoudness(stereo, 2, rate, now, err) || !std::isfinite(now.integratedLufs)) return now;
  const std::vector<float> original = stereo;
  const auto ceiling = static_cast<float>(std::pow(10.0, sampleCeilingDbfs / 20.0));
  // Limiting lowers the loudness a little: correct the gain and limit again until it settles.
  double gainDb = target.integratedLufs - now.integratedLufs;
  for (int pass = 0; pass < 4; ++pass) {
    const auto g = static_cast<float>(std::pow(10.0, gainDb / 20.0));
    for (size_t i = 0; i < stereo.size(); ++i) stereo[i] = original[i] * g;
    LimitPeaks(stereo, rate, ceiling);
    if (!MeasureLoudness(stereo, 2, rate, now, err)) break;
    double miss = target.integratedLufs - now.integratedLufs;
    if (std::fabs(miss) < 0.1) break;
    gainDb += miss;
  }
  return now;
}

}  // namespace songforge
