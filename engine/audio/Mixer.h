#pragma once
// Sums the playing voices into float stereo at the output device's rate. The device's audio
// thread calls Mix; the main thread adds and removes voices. Clips at another rate are resampled
// by linear interpolation.
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace engine {

class AudioVoice;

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

 private:
  static constexpr int kScratchFrames = 4096;

  mutable std::mutex mutex_;
  int outputRate_;
  std::vector<std::shared_ptr<AudioVoice>> voices_;
  std::vector<float> scratch_;
};

}  // namespace engine
