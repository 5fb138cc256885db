// The audio finishing step: tail trimming, fade and loudness, on synthetic audio.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/tools/songforge_fixtures.h"
#include "tools/songforge/Loudness.h"
#include "tools/songforge/Mp3Encoder.h"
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
}

std::vector<float> Floats(const songforge::Pcm& pcm) {
  std::vector<float> f(pcm.samples.size());
  for (size_t i = 0; i < f.size(); ++i) f[i] = static_cast<float>(pcm.samples[i]) / 32768.0f;
  return f;
}

// Quiet and loud renders alike come out at -16 LUFS; a loud one's peaks are limited under the
// ceiling smoothly, not clipped.
TEST(SongforgeAudio, RendersAreBroughtToOneLoudnessWithPeaksLimitedUnderTheCeiling) {
  constexpr int kCd = 44100;
  for (float level : {0.01f, 0.3f}) {
    SCOPED_TRACE(level);
    // Eight seconds of a chord, with a drum-like spike of four times the level every half second.
    std::vector<float> s(static_cast<size_t>(8 * kCd) * 2);
    for (size_t f = 0; f < s.size() / 2; ++f) {
      const double t = static_cast<double>(f) / kCd;
      double v = level * (std::sin(2 * M_PI * 220 * t) + 0.5 * std::sin(2 * M_PI * 330 * t));
      if (std::fmod(t, 0.5) < 0.004) v += 4 * level * std::sin(2 * M_PI * 1000 * t);
      s[2 * f] = s[2 * f + 1] = static_cast<float>(v);
    }
    songforge::RenderOptions o;
    const auto pcm = songforge::FinishAudio(s, kCd, 7.0, o);
    songforge::LoudnessFigures loud;
    std::string err;
    ASSERT_TRUE(songforge::MeasureLoudness(Floats(pcm), 2, kCd, loud, err)) << err;
    EXPECT_NEAR(loud.integratedLufs, -16.0, 0.3);
    const auto ceiling = static_cast<int>(32767 * std::pow(10.0, o.sampleCeilingDbfs / 20.0)) + 1;
    int peak = 0, jump = 0;
    for (size_t i = 0; i < pcm.samples.size(); ++i) {
      peak = std::max(peak, std::abs(static_cast<int>(pcm.samples[i])));
      if (i >= 2) jump = std::max(jump, std::abs(pcm.samples[i] - pcm.samples[i - 2]));
    }
    EXPECT_LE(peak, ceiling);
    // Neighbouring samples of a 1 kHz burst differ by at most about 14 % of full scale: nothing
    // is squared off.
    EXPECT_LT(jump, 32767 / 6);
  }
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

// A song is measured as it is heard, to its last frame: the decoder keeps only a window of a few
// seconds, and a song whose loud part comes late must not be judged by its quiet opening.
TEST(SongforgeAudio, AnMp3IsMeasuredDecodedToItsLastFrame) {
  constexpr int kCd = 44100;
  songforge::Pcm pcm;
  pcm.samples.resize(static_cast<size_t>(24 * kCd) * 2);
  for (size_t f = 0; f < pcm.Frames(); ++f) {
    const double t = static_cast<double>(f) / kCd;
    const double level = t < 16.0 ? 0.01 : 0.85;  // quiet for 16 s, then close to full scale
    const auto v = static_cast<int16_t>(32767 * level * std::sin(2 * M_PI * 440 * t));
    pcm.samples[2 * f] = pcm.samples[2 * f + 1] = v;
  }
  songforge_test::ScratchDir work;
  std::string err;
  ASSERT_TRUE(songforge::EncodeMp3(pcm, work / "Late.mp3", {}, err)) << err;

  songforge::LoudnessFigures source, heard;
  ASSERT_TRUE(songforge::MeasureLoudness(Floats(pcm), 2, kCd, source, err)) << err;
  ASSERT_TRUE(songforge::MeasureMp3(work / "Late.mp3", heard, err)) << err;
  EXPECT_NEAR(heard.integratedLufs, source.integratedLufs, 0.2);
  EXPECT_NEAR(heard.truePeakDbtp, source.truePeakDbtp, 0.3);
  EXPECT_GT(heard.truePeakDbtp, -2.0) << "the loud end is heard";

  songforge_test::Spit(work / "Text.mp3", {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'});
  EXPECT_FALSE(songforge::MeasureMp3(work / "Text.mp3", heard, err));
  EXPECT_NE(err.find("Text.mp3"), std::string::npos) << err;
}

}  // namespace
