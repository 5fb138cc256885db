// The audio finishing step: tail trimming, fade and loudness, on synthetic audio.
#include <gtest/gtest.h>

#include <cmath>

#include "tools/songforge/Renderer.h"

namespace {

constexpr int kRate = 1000;  // a low rate keeps the numbers readable

std::vector<float> Signal(double seconds, double ringEnd, double level = 0.5) {
  // A tone until 1 s, a ring decaying until `ringEnd`, then digital silence.
  std::vector<float> s(static_cast<size_t>(seconds * kRate) * 2, 0.0f);
  for (size_t f = 0; f < s.size() / 2; ++f) {
    const double t = static_cast<double>(f) / kRate;
    double v = 0;
    if (t < 1.0) v = level * std::sin(2 * M_PI * 50 * t);
    else if (t < ringEnd) v = level * std::sin(2 * M_PI * 50 * t) * (ringEnd - t) / (ringEnd - 1.0);
    s[2 * f] = s[2 * f + 1] = static_cast<float>(v);
  }
  return s;
}

TEST(SongforgeAudio, KeepsTheRingThenFadesAndCutsTheSilence) {
  songforge::RenderOptions o;
  const auto pcm = songforge::FinishAudio(Signal(4.0, 1.3, 0.02), kRate, 1.0, o);
  // The ring stays audible until just before 1.3 s; then 0.5 s of fade.
  EXPECT_NEAR(pcm.Seconds(), 1.3 + o.fade, 0.01);
  EXPECT_EQ(pcm.samples.back(), 0);
  double sum = 0;
  for (int16_t v : pcm.samples) sum += static_cast<double>(v) * v;
  const double rms = std::sqrt(sum / static_cast<double>(pcm.samples.size())) / 32767;
  EXPECT_NEAR(rms, 0.16, 0.005) << "a quiet render is brought up to the catalog's loudness";
}

TEST(SongforgeAudio, PeaksStayUnderOneDecibelBelowFullScale) {
  std::vector<float> s(2000, 0.0f);
  s[100] = 3.0f;  // a render can overshoot full scale
  s[101] = -2.0f;
  const auto pcm = songforge::FinishAudio(s, kRate, 0.2, songforge::RenderOptions{});
  EXPECT_EQ(pcm.samples[100], 29195);  // 0.891 of full scale
  EXPECT_EQ(pcm.samples[101], -19464);
}

TEST(SongforgeAudio, ALongRingIsCappedAndTheStartIsNeverTrimmed) {
  songforge::RenderOptions o;
  std::vector<float> s = Signal(6.0, 5.5);
  for (size_t f = 0; f < 300; ++f) s[2 * f] = s[2 * f + 1] = 0.0f;  // silence at the start stays
  const auto pcm = songforge::FinishAudio(s, kRate, 1.0, o);
  EXPECT_NEAR(pcm.Seconds(), 1.0 + o.maxRelease + o.fade, 0.002);
  for (size_t f = 0; f < 300; ++f) ASSERT_EQ(pcm.samples[2 * f], 0) << f;
  EXPECT_NE(pcm.samples[2 * 305], 0) << "the tone starts where it started";
}

}  // namespace
