/*
 * Runs a mixer against a wall clock that moves only through SetWallTime, which pulls the blocks
 * that have come due. playedSeconds estimates the position from the last pull, while
 * truePlayedSeconds applies the device's own clock rate.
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
      block_(2 * static_cast<size_t>(blockFrames_)) {}

void SimulatedAudioDevice::SetWallTime(double seconds) {
  if (seconds > wall_) wall_ = seconds;
  // Block k is pulled when the device has played k blocks on its own clock.
  const double blockWall = static_cast<double>(blockFrames_) / (frequency() * clockRate_);
  // Block 0 is due at time 0. At 48000 Hz, 1024 frames and rate 1, a block lasts 21.33 ms, so
  // moving to 50 ms makes three pulls and leaves framesBefore_ at 2048.
  while (static_cast<double>(pulls_) * blockWall <= wall_) {
    if (pulls_ > 0) framesBefore_ += blockFrames_;
    lastPull_ = static_cast<double>(pulls_) * blockWall;
    mixer_.Mix(block_.data(), blockFrames_);
    ++pulls_;
  }
}

double SimulatedAudioDevice::playedSeconds() const {
  if (lastPull_ < 0) return 0.0;
  const double rate = frequency();
  // Uses the nominal rate, not clockRate_, so the estimate can differ from the true position
  // within a block.
  const double frames = std::min((wall_ - lastPull_) * rate, static_cast<double>(blockFrames_));
  return (static_cast<double>(framesBefore_) + frames) / rate;
}

double SimulatedAudioDevice::truePlayedSeconds() const {
  const double mixed = static_cast<double>(pulls_) * blockFrames_ / frequency();
  return std::min(wall_ * clockRate_, mixed);
}

}  // namespace engine
