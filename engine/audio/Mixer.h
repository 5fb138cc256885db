#pragma once
// Sums the playing voices into float stereo at the output device's rate. The device's audio
// thread calls Mix; the main thread adds and removes voices. Clips at another rate are resampled
// by linear interpolation.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

class AudioVoice;

// Where the clock voice is heard at a moment of the output (see Mixer::ClockAt).
struct AudioClockReading {
  bool hasVoice = false;  // a clock voice is set and alive
  bool playing = false;   // it is playing now (not stopped, not paused)
  bool loop = false;
  // Its position in seconds at that moment of the output. Before the current stretch of playback
  // has reached the output this reads earlier than the stretch's start (negative right after a Play
  // from 0): the sound is on its way but not heard yet.
  double time = 0.0;
  // The stretch of playback the reading belongs to, and the voice's position when it began.
  uint64_t generation = 0;
  double anchorTime = 0.0;
};

class Mixer {
 public:
  explicit Mixer(int outputRate = 48000);
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  int outputRate() const;
  // Set by the device before it starts pulling frames.
  void SetOutputRate(int rate);

  // Adding a voice twice keeps one entry.
  void Add(std::shared_ptr<AudioVoice> voice);
  // The mixer's reference is released on the calling thread, never on the audio thread.
  void Remove(const AudioVoice* voice);
  bool Contains(const AudioVoice* voice) const;
  size_t voiceCount() const;

  // Overwrites out[0 .. 2·frames) with the next `frames` frames (L, R interleaved), clamped to
  // [-1, 1], and advances every playing voice by them.
  void Mix(float* out, int frames);

  // Output frames mixed so far (the position of the next frame Mix writes).
  int64_t framesMixed() const;

  // Underruns, counted since the mixer was made: output frames that were silence because a
  // playing voice's clip had not decoded them yet (its worker had fallen behind, or the voice
  // jumped where nothing is decoded) and the calls of Mix that had any; and the device's own
  // gaps, when it came for more sound only after it had played out all it was given.
  struct Underruns {
    int64_t frames = 0;
    int64_t blocks = 0;
    int64_t gaps = 0;
    double gapSeconds = 0.0;
    int64_t framesMixed = 0;
    int outputRate = 0;
  };
  Underruns underruns() const;
  // One line for the log: seconds mixed and the underruns among them.
  std::string UnderrunReport() const;
  // Called by the device (AudioDevice::NotePull) for a gap of `seconds` in its output.
  void AddDeviceGap(double seconds);

  // The voice a frame clock follows: the song. Held weakly; null clears it.
  void SetClockVoice(const std::shared_ptr<AudioVoice>& voice);
  std::shared_ptr<AudioVoice> clockVoice() const;
  // The clock voice's position at output position `outputSeconds` (seconds of output since the
  // mixer started: what a device has played, less its latency). The mixer remembers where the
  // voice stood at the start of each of its last blocks, so the answer is exact for any moment
  // that is still in flight between mixing and the speaker.
  AudioClockReading ClockAt(double outputSeconds) const;

 private:
  static constexpr int kScratchFrames = 4096;
  static constexpr size_t kClockBlocks = 64;

  struct ClockBlock {
    int64_t outStart = 0;  // first output frame of the block
    uint64_t generation = 0;
    bool playing = false;
    double time = 0.0;  // the voice's position at outStart
  };

  mutable std::mutex mutex_;
  int outputRate_;
  std::vector<std::shared_ptr<AudioVoice>> voices_;
  std::vector<float> scratch_;
  int64_t framesMixed_ = 0;
  std::atomic<int64_t> underrunFrames_{0};
  std::atomic<int64_t> underrunBlocks_{0};
  std::atomic<int64_t> gaps_{0};
  std::atomic<int64_t> gapMicros_{0};
  std::weak_ptr<AudioVoice> clockVoice_;
  std::array<ClockBlock, kClockBlocks> clockBlocks_{};
  size_t clockCount_ = 0;  // blocks recorded (at most kClockBlocks)
  size_t clockNext_ = 0;   // ring slot of the next block
};

}  // namespace engine
