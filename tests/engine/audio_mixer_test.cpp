// Voices, the mixer and the null device: what comes out, and how time advances.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioVoice.h"
#include "engine/audio/Mixer.h"
#include "engine/audio/NullAudioDevice.h"
#include "tests/engine/audio_fixtures.h"

namespace {

using engine::AudioClip;
using engine::AudioVoice;
using engine::Mixer;

// A clip whose frame i holds sample value (i + 1) on the left and -(i + 1) on the right (in
// units of 1/32768), so the mixer's output names the frames it read.
std::shared_ptr<AudioClip> Ramp(int rate, int channels, int frames) {
  std::vector<int16_t> pcm;
  for (int i = 0; i < frames; ++i) {
    pcm.push_back(int16_t(i % 30000 + 1));
    if (channels == 2) pcm.push_back(int16_t(-(i % 30000 + 1)));
  }
  return AudioClip::FromSamples("ramp", rate, channels, std::move(pcm));
}

std::shared_ptr<AudioVoice> Voice(Mixer& mixer, std::shared_ptr<AudioClip> clip) {
  auto voice = std::make_shared<AudioVoice>();
  voice->SetClip(std::move(clip));
  mixer.Add(voice);
  return voice;
}

std::vector<float> Mix(Mixer& mixer, int frames) {
  std::vector<float> out(size_t(2 * frames), 99.0f);
  mixer.Mix(out.data(), frames);
  return out;
}

constexpr float kUnit = 1.0f / 32768.0f;

TEST(Mixer, PlaysClipsAtTheirVolumeAndSumsVoices) {
  Mixer mixer(48000);
  auto stereo = Voice(mixer, Ramp(48000, 2, 1000));
  auto mono = Voice(mixer, Ramp(48000, 1, 1000));
  stereo->SetVolume(0.5f);
  stereo->Play();
  std::vector<float> out = Mix(mixer, 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(out[size_t(2 * i)], 0.5f * (i + 1) * kUnit);
    EXPECT_FLOAT_EQ(out[size_t(2 * i + 1)], -0.5f * (i + 1) * kUnit);
  }
  mono->Play();  // joins at its own frame 0, on both channels
  out = Mix(mixer, 2);
  EXPECT_FLOAT_EQ(out[0], 0.5f * 5 * kUnit + 1 * kUnit);
  EXPECT_FLOAT_EQ(out[1], -0.5f * 5 * kUnit + 1 * kUnit);
  EXPECT_FLOAT_EQ(out[2], 0.5f * 6 * kUnit + 2 * kUnit);

  // Loud voices together are clamped, not wrapped.
  auto loud = Voice(mixer, AudioClip::FromSamples("loud", 48000, 1, std::vector<int16_t>(100, 30000)));
  auto loud2 = Voice(mixer, AudioClip::FromSamples("loud", 48000, 1, std::vector<int16_t>(100, 30000)));
  stereo->Stop();
  mono->Stop();
  loud->Play();
  loud2->Play();
  out = Mix(mixer, 1);
  EXPECT_EQ(out[0], 1.0f);

  // A removed voice is silent.
  mixer.Remove(loud.get());
  mixer.Remove(loud2.get());
  EXPECT_EQ(mixer.voiceCount(), 2u);
  EXPECT_EQ(Mix(mixer, 3), std::vector<float>(6, 0.0f));
}

TEST(AudioVoice, TransportKeepsSampleExactTime) {
  Mixer mixer(44100);
  auto voice = Voice(mixer, Ramp(44100, 2, 44100));
  EXPECT_FALSE(voice->isPlaying());
  Mix(mixer, 100);
  EXPECT_EQ(voice->timeSamples(), 0);  // not playing: not advanced

  voice->Play();
  Mix(mixer, 441);
  EXPECT_EQ(voice->timeSamples(), 441);
  EXPECT_DOUBLE_EQ(voice->time(), 0.01);

  voice->Pause();
  EXPECT_FALSE(voice->isPlaying());
  EXPECT_TRUE(voice->isPaused());
  EXPECT_EQ(Mix(mixer, 50), std::vector<float>(100, 0.0f));
  EXPECT_EQ(voice->timeSamples(), 441);
  voice->Play();  // resumes
  EXPECT_FLOAT_EQ(Mix(mixer, 1)[0], 442 * kUnit);

  voice->SetTime(0.5);
  EXPECT_EQ(voice->timeSamples(), 22050);
  EXPECT_FLOAT_EQ(Mix(mixer, 1)[0], 22051 * kUnit);

  // Play on a playing voice starts over, unless a position was set since it last started.
  voice->Play();
  EXPECT_FLOAT_EQ(Mix(mixer, 1)[0], 22052 * kUnit);
  voice->Play();
  EXPECT_FLOAT_EQ(Mix(mixer, 1)[0], 1 * kUnit);
  voice->SetTime(0.25);
  voice->Play();
  EXPECT_EQ(voice->timeSamples(), 11025);

  voice->Stop();
  EXPECT_FALSE(voice->isPlaying());
  EXPECT_EQ(voice->time(), 0.0);

  // Out-of-range positions clamp to the clip.
  voice->SetTime(-3);
  EXPECT_EQ(voice->timeSamples(), 0);
  voice->SetTime(7);
  EXPECT_EQ(voice->timeSamples(), 44100);
  voice->SetTime(std::nan(""));
  EXPECT_EQ(voice->timeSamples(), 0);

  // Another clip stops the voice and rewinds it; the same clip keeps everything.
  voice->SetTime(0.1);
  voice->Play();
  voice->SetClip(voice->clip());
  EXPECT_TRUE(voice->isPlaying());
  EXPECT_EQ(voice->timeSamples(), 4410);
  voice->SetClip(Ramp(44100, 1, 10));
  EXPECT_FALSE(voice->isPlaying());
  EXPECT_EQ(voice->timeSamples(), 0);
}

TEST(AudioVoice, EndsOrLoopsAtTheLastFrame) {
  Mixer mixer(48000);
  auto once = Voice(mixer, Ramp(48000, 1, 1000));
  once->Play();
  std::vector<float> out = Mix(mixer, 1500);
  EXPECT_FLOAT_EQ(out[2 * 999], 1000 * kUnit);
  EXPECT_EQ(out[2 * 1000], 0.0f);
  EXPECT_FALSE(once->isPlaying());
  EXPECT_EQ(once->timeSamples(), 0);

  // Ending exactly at the end of a block stops it at once.
  once->Play();
  Mix(mixer, 1000);
  EXPECT_FALSE(once->isPlaying());

  mixer.Remove(once.get());
  auto looped = Voice(mixer, Ramp(48000, 1, 1000));
  looped->SetLoop(true);
  looped->Play();
  out = Mix(mixer, 2500);
  EXPECT_FLOAT_EQ(out[2 * 1000], 1 * kUnit);
  EXPECT_FLOAT_EQ(out[2 * 2499], 500 * kUnit);
  EXPECT_TRUE(looped->isPlaying());
  EXPECT_EQ(looped->timeSamples(), 500);
}

TEST(AudioVoice, ResamplesLinearlyWithoutDrift) {
  // A 24 kHz clip at 48 kHz: every second output frame lies halfway between two clip frames.
  Mixer mixer(48000);
  auto half = Voice(mixer, Ramp(24000, 1, 24000));
  half->Play();
  std::vector<float> out = Mix(mixer, 6);
  const float expected[] = {1, 1.5f, 2, 2.5f, 3, 3.5f};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(out[size_t(2 * i)], expected[i] * kUnit) << i;
  EXPECT_DOUBLE_EQ(half->time(), 6.0 / 48000);

  // 44.1 kHz into 48 kHz in ragged blocks: after 3 s of output, exactly 3 s of clip.
  mixer.Remove(half.get());
  auto song = Voice(mixer, Ramp(44100, 2, 44100 * 4));
  song->Play();
  std::vector<float> block(2 * 733);
  int64_t mixed = 0;
  while (mixed < 3 * 48000) {
    const int n = int(std::min<int64_t>(733, 3 * 48000 - mixed));
    mixer.Mix(block.data(), n);
    mixed += n;
  }
  EXPECT_EQ(song->timeSamples(), 3 * 44100);
  EXPECT_EQ(song->time(), 3.0);

  // A looping resampled voice wraps smoothly: the frame after the last is the first.
  mixer.Remove(song.get());
  auto loop = Voice(mixer, Ramp(24000, 1, 4));
  loop->SetLoop(true);
  loop->Play();
  out = Mix(mixer, 10);
  EXPECT_FLOAT_EQ(out[2 * 7], 2.5f * kUnit);  // halfway between frame 3 (4) and frame 0 (1)
  EXPECT_FLOAT_EQ(out[2 * 8], 1 * kUnit);
}

TEST(NullAudioDevice, AudioTimeIsGameTime) {
  struct Case {
    int rate;
    int gameFrames;  // frames of 1/60 s
  };
  for (const Case c : {Case{48000, 120}, Case{44100, 120}, Case{44100, 60 * 60 * 10}}) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.gameFrames << " frames");
    engine::NullAudioDevice device(c.rate);
    auto voice = Voice(device.mixer(), Ramp(44100, 2, 44100 * 5));
    voice->SetLoop(true);
    voice->Play();
    // The host's clock in seconds, and in ticks of 1/360000 s.
    engine::NullAudioDevice ticked(c.rate);
    auto tickedVoice = Voice(ticked.mixer(), voice->clip());
    tickedVoice->SetLoop(true);
    tickedVoice->Play();
    for (int i = 0; i < c.gameFrames; ++i) {
      device.Advance(1.0 / 60);
      ticked.AdvanceTicks(6000, 360000);
    }
    const int64_t seconds = c.gameFrames / 60;
    EXPECT_EQ(device.framesPlayed(), seconds * c.rate);
    EXPECT_EQ(device.time(), double(seconds));
    EXPECT_EQ(voice->timeSamples(), seconds % 5 * 44100);
    EXPECT_EQ(ticked.framesPlayed(), seconds * c.rate);
    EXPECT_EQ(tickedVoice->timeSamples(), seconds % 5 * 44100);
  }
}

TEST(NullAudioDevice, TheSongIsHeardWhereTheEncoderPutIt) {
  // A click at 1.25 s of the song's PCM, played through a 48 kHz device, comes out 1.25 s
  // after Play.
  const audiotest::Song& song = audiotest::CbrSong();
  std::string error;
  auto clip = AudioClip::Open(song.path, &error);
  ASSERT_TRUE(clip) << error;
  engine::NullAudioDevice device(48000);
  auto voice = Voice(device.mixer(), clip);
  std::vector<float> heard;
  device.SetTap([&](const float* s, int n) { heard.insert(heard.end(), s, s + 2 * n); });
  voice->Play();
  for (int i = 0; i < 90; ++i) device.Advance(1.0 / 60);
  const int64_t expected = 60000;  // 1.25 s at 48 kHz
  EXPECT_NEAR(double(audiotest::PeakNear(heard, 2, expected, 2000)), double(expected), 3.0);
  EXPECT_EQ(voice->time(), 1.5);
}

}  // namespace
