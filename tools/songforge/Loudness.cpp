#include "tools/songforge/Loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <deque>

#include "engine/audio/AudioClip.h"

namespace songforge {

namespace {

// libebur128 fed a block at a time, so a long song need not be held whole to be measured.
class Meter {
 public:
  Meter(int channels, int rate) : channels_(channels) {
    if (channels > 0 && rate > 0) {
      st_ = ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(rate),
                         EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    }
  }
  ~Meter() {
    if (st_) ebur128_destroy(&st_);
  }
  Meter(const Meter&) = delete;
  Meter& operator=(const Meter&) = delete;

  bool Started(std::string& error) const {
    if (!st_) error = channels_ > 0 ? "libebur128 could not start" : "no audio to measure";
    return st_ != nullptr;
  }
  void Add(const float* interleaved, size_t frames) {
    if (rc_ == EBUR128_SUCCESS && frames > 0) rc_ = ebur128_add_frames_float(st_, interleaved, frames);
    frames_ += frames;
  }
  bool Finish(LoudnessFigures& out, std::string& error) {
    if (frames_ == 0) {
      error = "no audio to measure";
      return false;
    }
    double lufs = 0, peak = 0;
    if (rc_ == EBUR128_SUCCESS) rc_ = ebur128_loudness_global(st_, &lufs);
    for (int c = 0; rc_ == EBUR128_SUCCESS && c < channels_; ++c) {
      double p = 0;
      rc_ = ebur128_true_peak(st_, static_cast<unsigned>(c), &p);
      peak = std::max(peak, p);
    }
    if (rc_ != EBUR128_SUCCESS) {
      error = "libebur128 failed to measure (code " + std::to_string(rc_) + ")";
      return false;
    }
    out.integratedLufs = lufs;
    out.truePeakDbtp = peak > 0 ? 20.0 * std::log10(peak) : -HUGE_VAL;
    return true;
  }

 private:
  ebur128_state* st_ = nullptr;
  int channels_;
  int rc_ = EBUR128_SUCCESS;
  size_t frames_ = 0;
};

}  // namespace

bool MeasureLoudness(std::span<const float> interleaved, int channels, int rate, LoudnessFigures& out,
                     std::string& error) {
  Meter meter(channels, rate);
  if (!meter.Started(error)) return false;
  meter.Add(interleaved.data(), interleaved.size() / static_cast<size_t>(channels));
  return meter.Finish(out, error);
}

bool MeasureMp3(const std::filesystem::path& mp3, LoudnessFigures& out, std::string& error) {
  std::string err;
  const auto clip = engine::AudioClip::Open(mp3.string(), &err);
  if (!clip) {
    error = "cannot decode " + mp3.string() + " to measure it: " + err;
    return false;
  }
  Meter meter(clip->channels(), clip->frequency());
  if (!meter.Started(error)) return false;
  // The clip keeps only a window of decoded frames: read it block by block, waiting for the
  // decoder, to the last frame.
  const int64_t frames = clip->samples();
  const int64_t block = clip->frequency();
  std::vector<float> pcm(static_cast<size_t>(block) * static_cast<size_t>(clip->channels()));
  for (int64_t at = 0; at < frames;) {
    const int64_t got = clip->ReadFramesWaiting(at, std::min(block, frames - at), pcm.data());
    if (got <= 0) break;
    meter.Add(pcm.data(), static_cast<size_t>(got));
    at += got;
  }
  if (!clip->decodeProblem().empty()) {
    error = "cannot decode all of " + mp3.string() + " to measure it: " + clip->decodeProblem();
    return false;
  }
  return meter.Finish(out, error);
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
