#pragma once
// Onset strength of a stream of mono samples, 100 values a second: spectral flux over
// log-frequency bands. Each 10 ms a 2048-point window (centred on that moment) is transformed, its
// magnitudes summed into bands a twelfth of an octave wide and compressed by log(1 + x); the
// strength is the sum over bands of each band's rise above the largest of its neighbours two
// frames before (so a held note's vibrato does not count as a new note).
// Beside it a pitched strength: the same rise, but of each band's height above the spectrum's
// envelope there (the median of the bands around it), over the bands from 200 Hz to 5 kHz. A
// struck drum raises the whole spectrum and hardly any band above its neighbours; a new note of a
// melody or a chord raises the bands of its harmonics, so a held note under going drums shows as
// a rest.
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace audionotes {

class OnsetCurve {
 public:
  static constexpr int kWindow = 2048;
  static constexpr double kFrameSeconds = 0.01;

  // Called with each value as it is known: frame index n stands for time n * FrameSeconds().
  using ValueFn = std::function<void(std::size_t frame, float strength, float pitched)>;

  OnsetCurve(int sampleRate, ValueFn onValue);
  ~OnsetCurve();
  OnsetCurve(const OnsetCurve&) = delete;
  OnsetCurve& operator=(const OnsetCurve&) = delete;

  void Push(const float* samples, std::size_t count);
  // Flushes the frames whose windows reach past the last sample.
  void Finish();
  // The real length of a frame step (the hop is a whole number of samples).
  double FrameSeconds() const { return static_cast<double>(hop_) / sampleRate_; }

 private:
  void Frame();

  int sampleRate_;
  int hop_;
  ValueFn onValue_;
  struct Fft;
  std::unique_ptr<Fft> fft_;
  std::vector<float> ring_;   // the last kWindow samples
  std::size_t ringFill_ = 0;  // samples in the ring, up to kWindow
  std::size_t frames_ = 0;
  std::vector<float> window_, in_;
  std::vector<int> bandOfBin_;
  int bands_ = 0;
  std::vector<float> bandNow_, bandPrev1_, bandPrev2_;
  int pitchedFrom_ = 0, pitchedTo_ = 0;  // bands of the pitched strength
  std::vector<float> peakNow_, peakPrev1_, peakPrev2_;
};

}  // namespace audionotes
