// A whole run on a window's frame clock (the one SdlHost uses) against a simulated sound card:
// the song leads, so the timeline keeps time with what the card plays whatever the main thread
// does, and the vehicle never jumps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClock.h"
#include "engine/audio/SimulatedAudioDevice.h"
#include "engine/core/Time.h"
#include "engine/host/FrameClock.h"
#include "engine/io/Prefs.h"
#include "game/base/AudioOffset.h"
#include "game/songs/MusicCtrl.h"
#include "game/songs/TimeCtrl.h"
#include "tests/game/RunFixture.h"

namespace {

using engine::FrameClock;
using engine::SimulatedAudioDevice;
using engine::Time;

struct LedRun {
  double endError = 1e9;     // curTimeMusic less the card's true position, on the song's last frame
  double worstError = 0.0;   // the same, largest over the song outside the catch-up after a stall
  double worstStep = 0.0;    // the largest distance one frame moved the vehicle, in fixed steps of its speed
  double estimateGap = 0.0;  // the largest gap between the estimated and the true heard position
  bool songEnded = false;
  double passTrue = -1.0;  // the card's true song position when the vehicle met the timed obstacle
  double passGame = -1.0;  // the game's song time then
};

// The song position the card has truly sent to the speaker by now.
double TrueSongTime(SimulatedAudioDevice& card) {
  return card.mixer().ClockAt(card.truePlayedSeconds() - card.outputLatency()).time;
}

class AudioLedRunTest : public testsupport::RunTest {
 protected:
  void TearDown() override {
    engine::AudioDevice::SetCurrent(nullptr);
    engine::AudioClock::SetOffset(0);
    engine::AudioClock::Reset();
    RunTest::TearDown();
  }

  // Plays a song of `length` seconds to its end on `card`, with frames of 1/60 s of wall time
  // and a stall of `stall` seconds at each of `stallsAt` (wall seconds after the tap).
  // `passObstacle`: the index of an obstacle whose meeting with the vehicle is timed.
  LedRun Play(SimulatedAudioDevice& card, float length, const std::vector<double>& stallsAt, double stall,
              int passObstacle = -1) {
    engine::AudioDevice::SetCurrent(&card);
    Start(length, testsupport::EvenNotes(4, length - 6, 3.0f));
    const float passAt = passObstacle >= 0 ? player->_listObs.at(size_t(passObstacle))._dst : -1.0f;
    double trueBefore = 0, gameBefore = 0;
    RunBot bot(host.pointer(), BotMode::pass);
    FrameClock clock;
    LedRun out;
    double wall = 0;
    size_t nextStall = 0;
    double tapWall = -1;
    double catchUpUntil = -1;
    engine::AudioSource* music = MusicCtrl::Instance()->musicSoure.get();
    for (int frame = 0; frame < 60 * 60 * 10 && !out.songEnded; ++frame) {
      bot.Step();
      double d = 1.0 / 60;
      if (tapWall >= 0 && nextStall < stallsAt.size() && wall - tapWall >= stallsAt[nextStall]) {
        d = stall;
        ++nextStall;
        catchUpUntil = wall + d + 1.0;
      }
      wall += d;
      card.SetWallTime(wall);
      const int64_t step = clock.Next(d, &card);
      const float speed = player->speed;
      const float before = player->distanceTravelled;
      host.RunFrameOf(step);
      const float moved = player->distanceTravelled - before;
      out.worstStep = std::max(out.worstStep, static_cast<double>(moved) / (std::max(speed, player->speed) * 0.02));
      if (tapWall < 0 && music->isPlaying()) tapWall = wall;
      // The song's true position, and where the game's frame stands in the song, when the
      // vehicle stood on the obstacle (between two frames).
      const double trueNow = TrueSongTime(card);
      const double gameNow =
          TimeCtrl::Instance()->curTimeMusic + Time::TicksToSeconds(Time::frameTicks() - Time::fixedTicks());
      if (passAt >= 0 && out.passTrue < 0 && before < passAt && player->distanceTravelled >= passAt) {
        const double f = (passAt - before) / (player->distanceTravelled - before);
        out.passTrue = trueBefore + (trueNow - trueBefore) * f;
        out.passGame = gameBefore + (gameNow - gameBefore) * f;
      }
      trueBefore = trueNow;
      gameBefore = gameNow;
      if (!music->isPlaying()) {
        if (tapWall >= 0) out.songEnded = true;
        continue;
      }
      // The timeline stands at the last fixed step; the card's position then was its position
      // now less the frame time since that step.
      const double truth = TrueSongTime(card) - engine::AudioClock::offset();
      const double sinceStep = Time::TicksToSeconds(Time::frameTicks() - Time::fixedTicks());
      const double error = TimeCtrl::Instance()->curTimeMusic - (truth - sinceStep);
      out.endError = error;
      if (wall > catchUpUntil && wall - tapWall > 1.0) out.worstError = std::max(out.worstError, std::abs(error));
      out.estimateGap = std::max(out.estimateGap, std::abs(engine::AudioClock::frame().heard - TrueSongTime(card)));
    }
    return out;
  }
};

TEST_F(AudioLedRunTest, FastCardAndThreeStallsEndInStepWithTheMusic) {
  SimulatedAudioDevice card(48000, 1024, 1.001);  // 0.1 % fast
  LedRun run = Play(card, 180, {40, 90, 140}, 0.3);
  ASSERT_TRUE(run.songEnded);
  EXPECT_LT(std::abs(run.endError), 0.005);
  EXPECT_LT(run.worstError, 0.005);
  // A stall is caught up in bounded steps, never in one jump.
  EXPECT_LE(run.worstStep, FrameClock::kMaxStepTicks / static_cast<double>(Time::fixedDeltaTicks()) + 1e-3);
  EXPECT_GT(run.worstStep, 1.5);  // the catch-up did take bigger steps than the frames
  EXPECT_LT(run.estimateGap, 1024.0 / 48000 + 1e-3);
}

TEST_F(AudioLedRunTest, SlowCardWithLatencyIsHeardOnTime) {
  // A card 0.5 % slow that holds 60 ms besides: notes meet the vehicle when they leave the speaker.
  SimulatedAudioDevice card(44100, 512, 0.995, 0.060);
  LedRun run = Play(card, 60, {20}, 0.3);
  ASSERT_TRUE(run.songEnded);
  EXPECT_LT(std::abs(run.endError), 0.005);
  EXPECT_LT(run.worstError, 0.005);
}

class AudioOffsetRunTest : public AudioLedRunTest, public ::testing::WithParamInterface<int> {};

TEST_P(AudioOffsetRunTest, TheStoredOffsetMovesObstaclesInTimeByIt) {
  const int ms = GetParam();
  engine::Prefs::SetInt(AudioOffset::kKey, ms);
  AudioOffset::Apply();  // what start-up does with the stored value
  SimulatedAudioDevice card(48000, 1024, 1.0, 0.030);
  // Notes every 3 s from 4 s: obstacle 3 stands on the note at 16 s.
  LedRun run = Play(card, 120, {}, 0, 3);
  ASSERT_TRUE(run.songEnded);
  EXPECT_NEAR(run.passGame, 16.0, 0.02);
  // The vehicle meets it when the music heard is `ms` later than the game's own time for it.
  EXPECT_NEAR(run.passTrue - run.passGame, ms / 1000.0, 0.002);
}

INSTANTIATE_TEST_SUITE_P(Offsets, AudioOffsetRunTest, ::testing::Values(0, 80, -45));

}  // namespace
