/*
 * Replays a sound card's pulls on a clock moved by hand: SetWallTime works through the due pulls
 * in order, and both position methods interpolate from the last one.
 */
#include "engine/audio/SimulatedAudioDevice.h"

#include <algorithm>
#include <cmath>

namespace engine {

SimulatedAudioDevice::SimulatedAudioDevice(int frequency, int blockFrames, double clockRate, double latency)
    : AudioDevice(frequency),
      blockFrames_(std::max(1, blockFrames)),
      clockRate_(clockRate > 0 && std::isfinite(clockRate) ? clockRate : 1.0),
      latency_(std::max(0.0, latency)),
      blockWall_(static_cast<double>(blockFrames_) / (frequency * clockRate_)),
      block_(2 * static_cast<size_t>(blockFrames_)) {}

void SimulatedAudioDevice::StallAt(double at, double seconds) {
  if (seconds > 0) stalls_.push_back({at, seconds});
}

void SimulatedAudioDevice::SetWallTime(double seconds) {
  if (seconds > wall_) wall_ = seconds;
  while (nextPull_ <= wall_) {
    auto stall = std::find_if(stalls_.begin(), stalls_.end(), [&](const Stall& s) { return s.at <= nextPull_; });
    if (stall != stalls_.end()) {
      // Each stall is used once, and the loop condition is checked again because the delayed pull
      // may now lie past wall_.
      nextPull_ += stall->seconds;
      stalls_.erase(stall);
      continue;
    }
    if (pulls_ > 0) framesBefore_ += blockFrames_;
    lastPull_ = nextPull_;
    NotePull(lastPull_, blockFrames_, blockWall_);
    mixer_.Mix(block_.data(), blockFrames_);
    ++pulls_;
    nextPull_ += blockWall_;
  }
}

double SimulatedAudioDevice::playedSeconds() const {
  if (lastPull_ < 0) return 0.0;
  const double rate = frequency();
  const double frames = std::min((wall_ - lastPull_) * rate, static_cast<double>(blockFrames_));
  return (static_cast<double>(framesBefore_) + frames) / rate;
}

double SimulatedAudioDevice::truePlayedSeconds() const {
  if (lastPull_ < 0) return 0.0;
  // At 48000 Hz and clock rate 0.9 a block of 1024 frames lasts 23.7 ms, so 10 ms after a pull
  // this gives 432 frames where playedSeconds gives 480.
  const double frames = std::min((wall_ - lastPull_) / blockWall_, 1.0) * blockFrames_;
  return (static_cast<double>(framesBefore_) + frames) / frequency();
}

}  // namespace engine
