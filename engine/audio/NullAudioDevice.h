#pragma once
// The headless device: no sound card, voices advance with the game clock. The headless host
// calls Advance once per frame with the frame's duration, so after any number of frames the
// audio time equals the game time to the sample: the device counts whole output frames and
// rounds the accumulated clock, it never adds up per-frame roundings.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/audio/AudioDevice.h"

namespace engine {

class NullAudioDevice final : public AudioDevice {
 public:
  explicit NullAudioDevice(int frequency = 48000);

  std::string description() const override { return "null"; }
  bool realTime() const override { return false; }

  // Mixes the frames that take the device from its current time to time() + seconds.
  void Advance(double seconds);
  // The same for a clock kept in integer ticks (ticksPerSecond of them per second): the audio
  // stays on the game clock exactly, for any length of run. The rate must not change between calls.
  void AdvanceTicks(int64_t ticks, int64_t ticksPerSecond);
  // Mixes exactly `frames` output frames.
  void AdvanceFrames(int64_t frames);

  // Output frames mixed so far, and the same in seconds.
  int64_t framesPlayed() const { return played_; }
  double time() const { return static_cast<double>(played_) / frequency(); }

  // Receives each mixed block (interleaved stereo, `frames` frames), to record or inspect what
  // the game would have sounded like.
  using Tap = std::function<void(const float* samples, int frames)>;
  void SetTap(Tap tap) { tap_ = std::move(tap); }

 private:
  static constexpr int kBlockFrames = 1024;
  void MixFrames(int64_t frames);
  void MixUpToClocks();

  double clock_ = 0.0;  // seconds requested through Advance
  int64_t ticks_ = 0;   // ticks requested through AdvanceTicks
  int64_t ticksPerSecond_ = 0;
  int64_t extraFrames_ = 0;  // frames requested through AdvanceFrames
  int64_t played_ = 0;
  std::vector<float> block_;
  Tap tap_;
};

}  // namespace engine
