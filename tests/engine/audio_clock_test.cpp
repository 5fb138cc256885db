// Where the song is heard: the mixer's record of the clock voice, a simulated card's played
// position, and the window's frame clock with and without a song.
#include <gtest/gtest.h>

#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioVoice.h"
#include "engine/audio/SimulatedAudioDevice.h"
#include "engine/core/Time.h"
#include "engine/host/FrameClock.h"

namespace {

using engine::SimulatedAudioDevice;

std::shared_ptr<engine::AudioClip> Silence(double seconds, int rate = 8000) {
  return engine::AudioClip::FromSamples("silence", rate, 1, std::vector<int16_t>(size_t(seconds * rate), 0));
}

TEST(AudioClock, TheSongIsHeardOneLatencyAfterItIsMixed) {
  // Blocks of 10 ms, 50 ms held by the driver.
  SimulatedAudioDevice card(48000, 480, 1.0, 0.050);
  auto voice = std::make_shared<engine::AudioVoice>();
  voice->SetClip(Silence(12));
  card.mixer().Add(voice);
  card.mixer().SetClockVoice(voice);
  card.SetWallTime(0);  // the first block goes out silent
  voice->Play();
  // It reaches the output with the next block (10 ms) and the speaker 50 ms after that.
  engine::AudioClockReading r = card.ReadClock();
  EXPECT_TRUE(r.hasVoice && r.playing);
  EXPECT_NEAR(r.time, -0.060, 1e-9);
  card.SetWallTime(0.5);
  EXPECT_NEAR(card.ReadClock().time, 0.44, 1e-9);
  card.SetWallTime(0.505);  // between two pulls the position runs on with the wall clock
  EXPECT_NEAR(card.ReadClock().time, 0.445, 1e-9);

  // A jump is heard only when its first block reaches the speaker; until then the new stretch
  // reads as not yet started.
  const uint64_t before = card.ReadClock().generation;
  voice->SetTime(10.0);
  r = card.ReadClock();
  EXPECT_GT(r.generation, before);
  EXPECT_NEAR(r.time, 10.0 - (0.51 - 0.455), 1e-9);
  card.SetWallTime(0.7);
  EXPECT_NEAR(card.ReadClock().time, 10.0 + (0.65 - 0.51), 1e-9);

  // The end of the clip is where it stays.
  card.SetWallTime(3.0);
  r = card.ReadClock();
  EXPECT_FALSE(r.playing);
  EXPECT_NEAR(r.time, 12.0, 1e-9);
}

TEST(AudioClock, ASimulatedCardKeepsItsOwnTime) {
  SimulatedAudioDevice card(48000, 1024, 1.01);  // 1 % fast
  for (int i = 1; i <= 600; ++i) card.SetWallTime(i / 60.0);
  EXPECT_NEAR(card.truePlayedSeconds(), 10.1, 1e-9);
  // The estimate (handed-over frames plus wall time since) lags the truth by less than a block.
  EXPECT_LE(card.playedSeconds(), card.truePlayedSeconds() + 1e-9);
  EXPECT_GT(card.playedSeconds(), card.truePlayedSeconds() - 1024.0 / 48000);
}

TEST(FrameClock, WithoutASongTheWallClockLeads) {
  engine::Time::Reset();
  SimulatedAudioDevice card(48000, 1024);
  auto menu = std::make_shared<engine::AudioVoice>();
  menu->SetClip(Silence(5));
  menu->SetLoop(true);  // menu music loops: nothing is timed to it
  card.mixer().Add(menu);
  card.mixer().SetClockVoice(menu);
  menu->Play();
  engine::FrameClock clock;
  const int64_t tps = engine::Time::kTicksPerSecond;
  struct Case {
    double wall;
    const engine::AudioDevice* device;
    int64_t ticks;
  } cases[] = {{1.0 / 60, nullptr, tps / 60},
               {0.3, nullptr, engine::FrameClock::kMaxStepTicks},
               {0.0, nullptr, 1},
               {1.0 / 60, &card, tps / 60},
               {0.25, &card, engine::FrameClock::kMaxStepTicks}};
  double wall = 0;
  for (const Case& c : cases) {
    wall += c.wall;
    card.SetWallTime(wall);
    EXPECT_EQ(clock.Next(c.wall, c.device), c.ticks) << c.wall;
    EXPECT_FALSE(clock.following());
  }
}

TEST(FrameClock, ASongFollowsTheCardAndACardThatStopsLetsTheWallClockLead) {
  engine::Time::Reset();
  SimulatedAudioDevice card(48000, 480);
  auto song = std::make_shared<engine::AudioVoice>();
  song->SetClip(Silence(60));
  card.mixer().Add(song);
  card.mixer().SetClockVoice(song);
  card.SetWallTime(0);
  song->Play();
  engine::FrameClock clock;
  double wall = 0;
  auto frame = [&](bool cardRuns) {
    wall += 1.0 / 60;
    if (cardRuns) card.SetWallTime(wall);
    const int64_t step = clock.Next(1.0 / 60, &card);
    engine::Time::BeginFrame(step);  // the game clock moves as a frame would move it
    return step;
  };
  for (int i = 0; i < 120; ++i) frame(true);
  EXPECT_TRUE(clock.following());
  EXPECT_NEAR(clock.lastError(), 0.0, 0.001);
  // The card stops: the game holds back only as long as kStuck, then goes on with the wall.
  int64_t moved = 0;
  for (int i = 0; i < 60; ++i) moved += frame(false);
  EXPECT_FALSE(clock.following());
  EXPECT_GT(engine::Time::TicksToSeconds(moved), 1.0 - engine::FrameClock::kStuck - 0.05);
}

}  // namespace
