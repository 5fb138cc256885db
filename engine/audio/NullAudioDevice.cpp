#include "engine/audio/NullAudioDevice.h"

#include <algorithm>
#include <cmath>

namespace engine {

NullAudioDevice::NullAudioDevice(int frequency)
    : AudioDevice(frequency), block_(2 * kBlockFrames) {}

void NullAudioDevice::Advance(double seconds) {
  if (!std::isfinite(seconds) || seconds <= 0) return;
  clock_ += seconds;
  // 120 frames of 1/60 s add up to 1.999999999999998 s; rounding the sum (not each step) to
  // whole frames lands on exactly 2 s of audio.
  const int64_t target = extraFrames_ + std::llround(clock_ * frequency());
  if (target > played_) MixFrames(target - played_);
}

void NullAudioDevice::AdvanceFrames(int64_t frames) {
  if (frames <= 0) return;
  extraFrames_ += frames;
  MixFrames(frames);
}

void NullAudioDevice::MixFrames(int64_t frames) {
  while (frames > 0) {
    const int n = static_cast<int>(std::min<int64_t>(frames, kBlockFrames));
    mixer_.Mix(block_.data(), n);
    if (tap_) tap_(block_.data(), n);
    played_ += n;
    frames -= n;
  }
}

}  // namespace engine
