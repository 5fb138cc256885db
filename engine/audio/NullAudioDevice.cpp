#include "engine/audio/NullAudioDevice.h"

#include <algorithm>
#include <cmath>

namespace engine {

NullAudioDevice::NullAudioDevice(int frequency) : AudioDevice(frequency), block_(2 * kBlockFrames) {}

void NullAudioDevice::Advance(double seconds) {
  if (!std::isfinite(seconds) || seconds <= 0) return;
  clock_ += seconds;
  // 120 frames of 1/60 s add up to 1.999999999999998 s; rounding the sum (not each step) to
  // whole frames lands on exactly 2 s of audio.
  MixUpToClocks();
}

void NullAudioDevice::AdvanceTicks(int64_t ticks, int64_t ticksPerSecond) {
  if (ticks <= 0 || ticksPerSecond <= 0) return;
  if (ticksPerSecond_ != 0 && ticksPerSecond_ != ticksPerSecond) {
    // A new tick rate: fold what has been counted so far into whole frames and start again.
    extraFrames_ += ticks_ * frequency() / ticksPerSecond_;
    ticks_ = 0;
  }
  ticksPerSecond_ = ticksPerSecond;
  ticks_ += ticks;
  MixUpToClocks();
}

void NullAudioDevice::MixUpToClocks() {
  const int64_t fromTicks = ticksPerSecond_ > 0 ? ticks_ * frequency() / ticksPerSecond_ : 0;
  const int64_t target = extraFrames_ + std::llround(clock_ * frequency()) + fromTicks;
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
