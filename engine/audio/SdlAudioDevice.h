#pragma once
// The sound card through SDL: float stereo at the rate the card offers, mixed on SDL's audio
// thread. With no sound card SDL's default driver opens nothing; the device then falls back to
// SDL's "dummy" driver, which consumes audio at real-time pace, so sources keep their timing
// even on a machine that cannot make a sound.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/PulseLatency.h"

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
  // What the output holds beyond the buffer playing, from a frame being played in the sense of
  // playedSeconds to it leaving the speaker. The dummy driver plays a buffer in the sleep after
  // its callback: none. With the "pulseaudio" driver it is read from the sound server (the
  // stream's buffer and the sink's latency, PulseLatency) less what of the last buffer
  // playedSeconds counts as not played yet: the median of the last 16 readings, taken twice a
  // second. SDL reports nothing of the kind, so for any other driver (and until the first
  // reading) it is an estimate: one more buffer of the size SDL got. What is left over is what
  // the audio offset setting calibrates away.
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

  // The sound server's reading (on the reader's thread).
  void OnServerLatency(double steadyAt, double seconds);

  mutable std::mutex clockMutex_;  // the members below
  int64_t framesBefore_ = 0;       // frames handed over before the last callback
  int64_t lastFrames_ = 0;         // frames the last callback was asked for
  uint64_t lastCallback_ = 0;      // performance counter when it began
  std::array<double, 16> serverReadings_{};
  size_t serverCount_ = 0;
  double serverLatency_ = -1.0;           // their median; none yet
  std::unique_ptr<PulseLatency> server_;  // last: it stops before the members it writes go
};

}  // namespace engine
