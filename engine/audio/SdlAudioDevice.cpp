/*
 * Plays the mixer's output through SDL and tells how far playback has got. SDL's thread enters
 * Callback for each buffer, which stamps the time and frame count and then mixes; playedSeconds
 * interpolates from that stamp. The latency reader's thread calls OnServerLatency, which measures
 * its readings against the same stamp, so that outputLatency can be added to playedSeconds without
 * counting a buffer twice. clockMutex_ guards what these threads share.
 */
#include "engine/audio/SdlAudioDevice.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>

#include "engine/core/Log.h"

namespace engine {
namespace {

// Format and channel count are not among the allowed changes, so SDL converts if the card differs
// and the callback can rely on stereo floats. Returns 0 on failure.
SDL_AudioDeviceID OpenOutput(int frequency, SDL_AudioSpec* obtained, void* self, SDL_AudioCallback callback) {
  SDL_AudioSpec want{};
  want.freq = frequency;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;  // ~21 ms at 48 kHz: short enough for button clicks, long enough to not starve
  want.callback = callback;
  want.userdata = self;
  return SDL_OpenAudioDevice(nullptr, 0, &want, obtained,
                             SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
}

}  // namespace

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open(std::string* error, int frequency) {
  std::unique_ptr<SdlAudioDevice> device(new SdlAudioDevice(frequency));
  SdlAudioDevice* self = device.get();
  SDL_AudioSpec obtained{};

  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    device->ownsSubsystem_ = true;
    device->device_ = OpenOutput(frequency, &obtained, self, &SdlAudioDevice::Callback);
  }
  // Still 0 whether the subsystem or the device failed.
  if (device->device_ == 0) {
    // Copied first, since later SDL calls may overwrite the error text.
    const std::string reason = SDL_GetError();
    Log::Warning("Audio: no output device (" + reason + "), using the dummy driver");
    SDL_AudioQuit();
    if (SDL_AudioInit("dummy") != 0) {
      if (error) *error = std::string("audio: no device and no dummy driver: ") + SDL_GetError();
      return nullptr;
    }
    // Quitting an owned subsystem also stops the dummy driver, so a separate stop is needed only
    // without it.
    device->ownsDriver_ = !device->ownsSubsystem_;
    device->fellBack_ = true;
    device->device_ = OpenOutput(frequency, &obtained, self, &SdlAudioDevice::Callback);
    if (device->device_ == 0) {
      if (error) *error = std::string("audio: dummy driver opens no device: ") + SDL_GetError();
      return nullptr;
    }
  }
  const char* driver = SDL_GetCurrentAudioDriver();
  device->driver_ = driver ? driver : "unknown";
  device->mixer_.SetOutputRate(obtained.freq);
  device->bufferFrames_ = obtained.samples;
  Log::Info("Audio: " + device->description() + ", " + std::to_string(obtained.freq) + " Hz, buffers of " +
            std::to_string(obtained.samples) + " frames");
  if (device->driver_ == "pulseaudio") {
    device->server_ = PulseLatency::Start([self](double at, double seconds) { self->OnServerLatency(at, seconds); });
    if (!device->server_) Log::Info("Audio: the sound server's latency cannot be read; one buffer is assumed");
  }
  // SDL opens devices paused, so no callback could run before the mixer had its rate.
  SDL_PauseAudioDevice(device->device_, 0);
  return device;
}

SdlAudioDevice::~SdlAudioDevice() {
  server_.reset();
  // Closing waits for a running callback, so the mixer outlives its last use.
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  if (device_ != 0) Log::Info("Audio: " + description() + " closed: " + mixer_.UnderrunReport());
  if (ownsSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  else if (ownsDriver_) SDL_AudioQuit();
}

void SdlAudioDevice::Callback(void* self, uint8_t* stream, int bytes) {
  auto* device = static_cast<SdlAudioDevice*>(self);
  const int frames = bytes / static_cast<int>(2 * sizeof(float));
  const uint64_t now = SDL_GetPerformanceCounter();
  double holds = 0.0;
  {
    std::lock_guard<std::mutex> lock(device->clockMutex_);
    // A buffer counts as fully played once the next is asked for: on the third callback of 1024
    // frames this reaches 2048.
    device->framesBefore_ += device->lastFrames_;
    device->lastFrames_ = frames;
    device->lastCallback_ = now;
    holds = std::max(0.0, device->serverLatency_);
  }
  const double rate = device->mixer_.outputRate();
  device->NotePull(static_cast<double>(now) / static_cast<double>(SDL_GetPerformanceFrequency()), frames, frames / rate,
                   holds);
  // Mixed outside the lock, so readers of the clock do not wait for the mixing.
  device->mixer_.Mix(reinterpret_cast<float*>(stream), frames);
}

double SdlAudioDevice::playedSeconds() const {
  const double rate = frequency();
  std::lock_guard<std::mutex> lock(clockMutex_);
  if (lastCallback_ == 0) return 0.0;
  const double since = static_cast<double>(SDL_GetPerformanceCounter() - lastCallback_) /
                       static_cast<double>(SDL_GetPerformanceFrequency());
  // At 48000 Hz, 10 ms after the callback gives 480 frames; 30 ms would give 1440 and is held at
  // 1024, so the clock does not step back when a late callback arrives.
  const double frames = std::min(since * rate, static_cast<double>(lastFrames_));
  return (static_cast<double>(framesBefore_) + frames) / rate;
}

double SdlAudioDevice::outputLatency() const {
  const double rate = frequency();
  if (driver_ == "dummy" || rate <= 0) return 0.0;
  {
    std::lock_guard<std::mutex> lock(clockMutex_);
    if (serverLatency_ >= 0) return serverLatency_;
  }
  return static_cast<double>(bufferFrames_) / rate;
}

void SdlAudioDevice::OnServerLatency(double steadyAt, double seconds) {
  const double rate = frequency();
  if (rate <= 0) return;
  // The reading's moment on SDL's counter.
  const double steadyNow = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  const double counterHz = static_cast<double>(SDL_GetPerformanceFrequency());
  // The two clocks may start from different zeros, so only the reading's age is carried over.
  const double at = static_cast<double>(SDL_GetPerformanceCounter()) / counterHz - (steadyNow - steadyAt);
  std::lock_guard<std::mutex> lock(clockMutex_);
  if (lastCallback_ == 0) return;
  // What the server holds includes the part of the last buffer playedSeconds still counts ahead.
  const double sinceCallback = at - static_cast<double>(lastCallback_) / counterHz;
  // With 1024 frames at 48000 Hz, a reading 5 ms after the callback has 16.3 ms ahead; 60 ms
  // reported then counts as 43.7.
  const double ahead = std::max(0.0, static_cast<double>(lastFrames_) / rate - sinceCallback);
  serverReadings_[serverCount_++ % serverReadings_.size()] = seconds - ahead;
  // Selecting the median reorders the array, so it works on a copy and the ring keeps its order of
  // arrival.
  std::array<double, 16> sorted = serverReadings_;
  const size_t n = std::min(serverCount_, sorted.size());
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(n / 2),
                   sorted.begin() + static_cast<std::ptrdiff_t>(n));
  serverLatency_ = std::max(0.0, sorted[n / 2]);
}

}  // namespace engine
