#include "game/audionotes/OnsetCurve.h"

#include <kissfft/kiss_fftr.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace audionotes {

namespace {
constexpr double kPitchedLowHz = 200, kPitchedHighHz = 5000;
constexpr int kEnvelopeHalf = 3;  // bands either side whose median is the envelope
}  // namespace

struct OnsetCurve::Fft {
  kiss_fftr_cfg cfg = nullptr;
  std::vector<kiss_fft_cpx> out;
  ~Fft() { kiss_fftr_free(cfg); }
};

OnsetCurve::OnsetCurve(int sampleRate, ValueFn onValue)
    : sampleRate_(sampleRate),
      hop_(std::max(1, static_cast<int>(std::lround(sampleRate * kFrameSeconds)))),
      onValue_(std::move(onValue)),
      fft_(std::make_unique<Fft>()) {
  fft_->cfg = kiss_fftr_alloc(kWindow, 0, nullptr, nullptr);
  fft_->out.resize(kWindow / 2 + 1);
  ring_.assign(kWindow, 0.0f);
  in_.resize(kWindow);
  window_.resize(kWindow);
  for (int i = 0; i < kWindow; ++i)
    window_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / kWindow));
  // Bands of a twelfth of an octave from 30 Hz to 16 kHz; the low bands that hold no bin of their
  // own share the bin they fall in, so every band in use has at least one bin.
  const double binHz = static_cast<double>(sampleRate) / kWindow;
  bandOfBin_.assign(kWindow / 2 + 1, -1);
  int last = -1;
  for (int b = 1; b <= kWindow / 2; ++b) {
    const double hz = b * binHz;
    if (hz < 30 || hz > 16000) continue;
    const int band = static_cast<int>(std::floor(12 * std::log2(hz / 30)));
    if (band != last) {
      ++bands_;
      last = band;
    }
    bandOfBin_[b] = bands_ - 1;
    if (hz < kPitchedLowHz) pitchedFrom_ = bands_;
    if (hz <= kPitchedHighHz) pitchedTo_ = bands_;
  }
  bandNow_.assign(bands_, 0);
  bandPrev1_.assign(bands_, 0);
  bandPrev2_.assign(bands_, 0);
  peakNow_.assign(bands_, 0);
  peakPrev1_.assign(bands_, 0);
  peakPrev2_.assign(bands_, 0);
  // The first window is centred on time 0: half a window of silence comes before the song.
  ringFill_ = kWindow / 2;
}

OnsetCurve::~OnsetCurve() = default;

void OnsetCurve::Push(const float* samples, std::size_t count) {
  // ring_ slides: a frame is taken each time it is full, then the oldest hop of samples goes.
  for (std::size_t i = 0; i < count; ++i) {
    if (ringFill_ == static_cast<std::size_t>(kWindow)) {
      std::move(ring_.begin() + hop_, ring_.end(), ring_.begin());
      ringFill_ -= hop_;
    }
    ring_[ringFill_++] = samples[i];
    if (ringFill_ == static_cast<std::size_t>(kWindow)) Frame();
  }
}

void OnsetCurve::Finish() {
  // Pad with silence until the last sample has passed the window's centre.
  std::vector<float> zeros(hop_, 0.0f);
  for (int i = 0; i < kWindow / 2 / hop_ + 1; ++i) Push(zeros.data(), zeros.size());
}

void OnsetCurve::Frame() {
  for (int i = 0; i < kWindow; ++i) in_[i] = ring_[i] * window_[i];
  kiss_fftr(fft_->cfg, in_.data(), fft_->out.data());
  std::fill(bandNow_.begin(), bandNow_.end(), 0.0f);
  for (int b = 1; b <= kWindow / 2; ++b) {
    const int band = bandOfBin_[b];
    if (band < 0) continue;
    const kiss_fft_cpx c = fft_->out[b];
    bandNow_[band] += std::sqrt(c.r * c.r + c.i * c.i);
  }
  float flux = 0;
  for (int k = 0; k < bands_; ++k) {
    bandNow_[k] = std::log1p(bandNow_[k]);
    float ref = bandPrev2_[k];
    if (k > 0) ref = std::max(ref, bandPrev2_[k - 1]);
    if (k + 1 < bands_) ref = std::max(ref, bandPrev2_[k + 1]);
    flux += std::max(0.0f, bandNow_[k] - ref);
  }
  float pitched = 0;
  std::array<float, 2 * kEnvelopeHalf + 1> around;
  for (int k = pitchedFrom_; k < pitchedTo_; ++k) {
    const int lo = std::max(0, k - kEnvelopeHalf), hi = std::min(bands_ - 1, k + kEnvelopeHalf);
    const auto n = static_cast<std::size_t>(hi - lo + 1);
    std::copy(bandNow_.begin() + lo, bandNow_.begin() + hi + 1, around.begin());
    std::nth_element(around.begin(), around.begin() + n / 2, around.begin() + n);
    peakNow_[k] = std::max(0.0f, bandNow_[k] - around[n / 2]);
  }
  for (int k = pitchedFrom_; k < pitchedTo_; ++k) {
    float ref = peakPrev2_[k];
    if (k > 0) ref = std::max(ref, peakPrev2_[k - 1]);
    if (k + 1 < bands_) ref = std::max(ref, peakPrev2_[k + 1]);
    pitched += std::max(0.0f, peakNow_[k] - ref);
  }
  bandPrev2_.swap(bandPrev1_);
  bandPrev1_.swap(bandNow_);
  peakPrev2_.swap(peakPrev1_);
  peakPrev1_.swap(peakNow_);
  onValue_(frames_++, flux, pitched);
}

}  // namespace audionotes
