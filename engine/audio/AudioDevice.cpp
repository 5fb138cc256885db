/*
 * Holds the current device and turns late pulls into gaps counted by the mixer.
 */
#include "engine/audio/AudioDevice.h"

#include <algorithm>
#include <atomic>

namespace engine {
namespace {
std::atomic<AudioDevice*> g_current{nullptr};
}

AudioDevice::~AudioDevice() {
  AudioDevice* self = this;
  // Clears the slot only if this device still holds it, so a replacement stays current.
  g_current.compare_exchange_strong(self, nullptr);
}

double AudioDevice::playedSeconds() const {
  return static_cast<double>(mixer_.framesMixed()) / static_cast<double>(mixer_.outputRate());
}

void AudioDevice::NotePull(double now, int64_t frames, double seconds, double holds) {
  constexpr double kTolerance = 0.0005;  // scheduling noise, far below anything audible
  if (frames <= 0 || !(seconds > 0)) return;
  const double late = now - playsUntil_ - std::max(0.0, holds);
  // The initial -1 keeps the first pull from counting as a gap.
  if (playsUntil_ >= 0 && late > kTolerance) mixer_.AddDeviceGap(late);
  // With 0.02 s blocks, a pull at 10.00 while playsUntil_ is 10.04 gives 10.04, not 10.06.
  playsUntil_ = std::min(std::max(playsUntil_, now) + seconds, now + 2 * seconds);
}

AudioDevice* AudioDevice::Current() { return g_current.load(); }

void AudioDevice::SetCurrent(AudioDevice* device) { g_current.store(device); }

}  // namespace engine
