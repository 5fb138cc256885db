#pragma once
// The sound card through SDL: float stereo at the rate the card offers, mixed on SDL's audio
// thread. With no sound card SDL's default driver opens nothing; the device then falls back to
// SDL's "dummy" driver, which consumes audio at real-time pace, so sources keep their timing
// even on a machine that cannot make a sound.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "engine/audio/AudioDevice.h"

namespace engine {

class SdlAudioDevice final : public AudioDevice {
 public:
  // Opens the default output (asking for `frequency`), or the dummy driver when that fails.
  // Returns null and sets `error` when neither opens. Playback starts at once.
  static std::unique_ptr<SdlAudioDevice> Open(std::string* error, int frequency = 48000);
  ~SdlAudioDevice() override;

  std::string description() const override { return "sdl:" + driver_; }
  const std::string& driver() const { return driver_; }
  // True when the default driver failed and the dummy driver plays instead.
  bool fellBack() const { return fellBack_; }

  // The frames handed over before the last callback, plus the time since it began (at most one
  // buffer): while SDL's thread fills a buffer the previous ones are playing.
  double playedSeconds() const override;
  // SDL does not report the driver's latency. The dummy driver plays a buffer in the sleep
  // after its callback (none); a sound server holds about one buffer besides the one playing.
  // What is left over is what the audio offset setting calibrates away.
  double outputLatency() const override;
  // Frames SDL asks for per callback.
  int bufferFrames() const { return bufferFrames_; }

 private:
  explicit SdlAudioDevice(int frequency) : AudioDevice(frequency) {}
  static void Callback(void* self, uint8_t* stream, int bytes);

  uint32_t device_ = 0;
  bool ownsSubsystem_ = false;  // SDL_InitSubSystem succeeded and must be balanced
  bool ownsDriver_ = false;     // the dummy driver was started directly and must be stopped
  bool fellBack_ = false;
  std::string driver_;
  int bufferFrames_ = 0;

  mutable std::mutex clockMutex_;  // the three below, written by the audio thread
  int64_t framesBefore_ = 0;       // frames handed over before the last callback
  int64_t lastFrames_ = 0;         // frames the last callback was asked for
  uint64_t lastCallback_ = 0;      // performance counter when it began
};

}  // namespace engine
