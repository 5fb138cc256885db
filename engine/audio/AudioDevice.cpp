/*
 * Keeps the current device in one atomic pointer.
 */
#include "engine/audio/AudioDevice.h"

#include <atomic>

namespace engine {
namespace {
std::atomic<AudioDevice*> g_current{nullptr};
}

AudioDevice::~AudioDevice() {
  AudioDevice* self = this;
  // Clears the pointer only while it still names this device, so destroying an old device leaves
  // its replacement current.
  g_current.compare_exchange_strong(self, nullptr);
}

double AudioDevice::playedSeconds() const {
  return static_cast<double>(mixer_.framesMixed()) / static_cast<double>(mixer_.outputRate());
}

AudioDevice* AudioDevice::Current() { return g_current.load(); }

void AudioDevice::SetCurrent(AudioDevice* device) { g_current.store(device); }

}  // namespace engine
