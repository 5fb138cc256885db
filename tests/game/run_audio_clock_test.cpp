// A whole run on a window's frame clock (the one SdlHost uses) against a simulated sound card:
// the song leads, so the timeline keeps time with what the card plays whatever the main thread
// does, from the song's first heard sound on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/audio/AudioClock.h"
#include "engine/audio/AudioVoice.h"
#include "engine/audio/SimulatedAudioDevice.h"
#include "engine/core/Time.h"
#include "engine/host/FrameClock.h"
#include "engine/io/Prefs.h"
#include "game/base/AudioOffset.h"
#include "game/songs/MusicCtrl.h"
#include "game/songs/TimeCtrl.h"
#include "game/ui/PauseCtrl.h"
#include "tests/game/RunFixture.h"

namespace {

using engine::FrameClock;
using engine::SimulatedAudioDevice;
using engine::Time;

// The song position the card has truly sent to the speaker by now.
double TrueSongTime(SimulatedAudioDevice& card) {
  return card.mixer().ClockAt(card.truePlayedSeconds() - card.outputLatency()).time;
}

struct LedRun {
  bool songEnded = false;
  int framesHeard = 0;            // frames from the song's first heard sound to its end
  double worstError = 0.0;        // the largest |timeline - music| over those frames
  double worstErrorAt = 0.0;      // the music's position then
  bool movedBeforeHeard = false;  // the timeline or the vehicle moved before the first sound
  double firstHeard = -1.0;       // the music's position at the first frame that heard it
  double passTrue = -1.0;         // the card's true song position when the vehicle met the timed obstacle
  double passGame = -1.0;         // the game's song time then
};

class AudioLedRunTest : public testsupport::RunTest {
 protected:
  void TearDown() override {
    engine::AudioDevice::SetCurrent(nullptr);
    engine::AudioClock::SetOffset(0);
    RunTest::TearDown();
  }

  // Plays a song of `length` seconds to its end on `card`: each frame lasts `frame(wall)` seconds
  // of wall time (from the tap on), the card is read and the frame runs as SdlHost runs it.
  // `everyFrame` runs before each frame (the player's hand). `passObstacle`: the index of an
  // obstacle whose meeting with the vehicle is timed.
  // `notes`: obstacles stand on all but the first and the last; `steer`: the bot plays (it also
  // taps), else a finger taps once and nobody steers.
  LedRun Play(SimulatedAudioDevice& card, float length, const std::vector<float>& notes,
              const std::function<double(double)>& frame, bool steer = false,
              const std::function<void(double)>& everyFrame = {}, int passObstacle = -1) {
    engine::AudioDevice::SetCurrent(&card);
    Start(length, testsupport::NotesAt(notes));
    RunBot bot(host.pointer(), BotMode::pass);
    const float passAt = passObstacle >= 0 ? player->_listObs.at(size_t(passObstacle))._dst : -1.0f;
    float standing = 0.0f, standingAt = player->distanceTravelled;  // where the run stood at the last frame heard
    FrameClock clock;
    LedRun out;
    double wall = 0, tapWall = -1, trueBefore = 0, gameBefore = 0;
    engine::AudioSource* music = MusicCtrl::Instance()->musicSoure.get();
    for (int i = 0; i < 60 * 60 * 10 && !out.songEnded; ++i) {
      if (steer) bot.Step();
      else if (i == 10) host.pointer().Press({540, 900});  // the first tap
      else if (i == 12) host.pointer().Release();
      if (everyFrame && tapWall >= 0) everyFrame(wall - tapWall);
      const double d = tapWall >= 0 ? frame(wall - tapWall) : 1.0 / 60;
      wall += d;
      card.SetWallTime(wall);
      const int64_t step = clock.Next(d, &card);
      const float before = player->distanceTravelled;
      host.RunFrameOf(step);
      if (tapWall < 0 && music->isPlaying()) tapWall = wall;
      if (tapWall < 0) continue;
      // Where the frame stands in the song: the timeline stands at the last fixed step, the
      // frame that much later.
      const double gameNow =
          TimeCtrl::Instance()->curTimeMusic + Time::TicksToSeconds(Time::frameTicks() - Time::fixedTicks());
      const double heardNow = TrueSongTime(card);
      if (passAt >= 0 && out.passTrue < 0 && before < passAt && player->distanceTravelled >= passAt) {
        const double f = (passAt - before) / (player->distanceTravelled - before);
        out.passTrue = trueBefore + (heardNow - trueBefore) * f;
        out.passGame = gameBefore + (gameNow - gameBefore) * f;
      }
      trueBefore = heardNow;
      gameBefore = gameNow;
      if (music->voice()->isPaused()) continue;
      // What the player hears as the song's position, the calibration taken off.
      const double trueNow = heardNow - engine::AudioClock::offset();
      if (!music->isPlaying()) {
        out.songEnded = true;
        continue;
      }
      if (heardNow < music->voice()->anchor().time) {
        // Not heard yet since the song started (or went on after the pause): the run stands.
        if (TimeCtrl::Instance()->curTimeMusic != standing || player->distanceTravelled != standingAt)
          out.movedBeforeHeard = true;
        continue;
      }
      standing = TimeCtrl::Instance()->curTimeMusic;
      standingAt = player->distanceTravelled;
      if (out.firstHeard < 0) out.firstHeard = trueNow;
      ++out.framesHeard;
      const double error = std::abs(gameNow - trueNow);
      if (error > out.worstError) {
        out.worstError = error;
        out.worstErrorAt = trueNow;
      }
    }
    return out;
  }
};

// The frame lengths of the table below: steady frames, or 60 a second with one stall.
double FrameOf(int kind, double sinceTap) {
  switch (kind) {
    case 0:
      return 0.016;
    case 1:
      return 0.1;
    case 2:
      return 0.3;
    default:
      return sinceTap >= 3.0 && sinceTap < 3.017 ? 2.0 : 1.0 / 60;
  }
}

class AudioLedTableTest : public AudioLedRunTest, public ::testing::WithParamInterface<std::tuple<int, double>> {};

// Frame lengths × the card's clock rate: after every frame from the song's first sound the
// timeline stands within 15 ms of what the card has played, and before it the run waits.
TEST_P(AudioLedTableTest, TheTimelineIsOnTheMusicAfterEveryFrame) {
  const auto [kind, rate] = GetParam();
  // 30 ms held by the driver besides the block playing; no obstacles in the way.
  SimulatedAudioDevice card(48000, 1024, rate, 0.030);
  LedRun run = Play(card, 10, {0.5f, 9.0f}, [kind](double t) { return FrameOf(kind, t); });
  ASSERT_TRUE(run.songEnded);
  EXPECT_FALSE(run.movedBeforeHeard);
  EXPECT_GT(run.framesHeard, 8);
  EXPECT_LT(run.firstHeard, 0.35);  // the song is heard from its start
  EXPECT_LE(run.worstError, 0.015) << "at " << run.worstErrorAt << " s of the song";
  EXPECT_EQ(card.mixer().underruns().gaps, 0);
}

std::string TableName(const ::testing::TestParamInfo<std::tuple<int, double>>& info) {
  static const char* const kKinds[] = {"frames16ms", "frames100ms", "frames300ms", "stall2s"};
  const int percent = static_cast<int>(std::lround(std::get<1>(info.param) * 100));
  return std::string(kKinds[std::get<0>(info.param)]) + "_rate" + std::to_string(percent);
}

INSTANTIATE_TEST_SUITE_P(FramesAndRates, AudioLedTableTest,
                         ::testing::Combine(::testing::Values(0, 1, 2, 3), ::testing::Values(0.9, 1.0, 1.1)),
                         TableName);

// The card's own thread stalls: the output falls silent, the music stands still and so does the
// game; the gap is counted as an underrun and the timeline goes on with the music.
TEST_F(AudioLedRunTest, ACardThatStallsHoldsTheRunAndCountsTheGap) {
  SimulatedAudioDevice card(48000, 1024, 1.0, 0.030);
  card.StallAt(5.0, 0.15);
  LedRun run = Play(card, 10, {0.5f, 9.0f}, [](double) { return 1.0 / 60; });
  ASSERT_TRUE(run.songEnded);
  EXPECT_LE(run.worstError, 0.015) << "at " << run.worstErrorAt << " s of the song";
  const engine::Mixer::Underruns u = card.mixer().underruns();
  EXPECT_EQ(u.gaps, 1);
  EXPECT_NEAR(u.gapSeconds, 0.15, 0.001);
}

// A long stall is caught up in full: an obstacle the vehicle reaches during the catch-up is
// still met (here it hits, nobody steering) at its note's time.
TEST_F(AudioLedRunTest, AnObstacleInsideACatchUpIsStillMet) {
  SimulatedAudioDevice card(48000, 1024, 1.0, 0.030);
  // The stall covers the note at 4 s.
  Play(card, 10, {0.5f, 4.0f, 9.0f}, [](double t) { return FrameOf(3, t); });
  EXPECT_EQ(player->countLose, 1);
  EXPECT_NEAR(TimeCtrl::Instance()->curTimeMusic, 4.0, 0.1);
}

TEST_F(AudioLedRunTest, APauseResumesTheSongWhereTheRunStands) {
  SimulatedAudioDevice card(48000, 1024, 1.0, 0.030);
  bool paused = false, resumed = false;
  LedRun run = Play(
      card, 10, {0.5f, 9.0f}, [](double) { return 1.0 / 60; }, false,
      [&](double t) {
        if (t > 2.5 && !paused) {
          PauseCtrl::Instance()->Pause();
          paused = true;
        }
        if (t > 3.5 && !resumed) {
          PauseCtrl::Instance()->Resume();
          resumed = true;
        }
      });
  ASSERT_TRUE(resumed);
  ASSERT_TRUE(run.songEnded);
  EXPECT_FALSE(run.movedBeforeHeard);
  EXPECT_LE(run.worstError, 0.015) << "at " << run.worstErrorAt << " s of the song";
}

class AudioOffsetRunTest : public AudioLedRunTest, public ::testing::WithParamInterface<int> {};

TEST_P(AudioOffsetRunTest, TheStoredOffsetMovesObstaclesInTimeByIt) {
  const int ms = GetParam();
  engine::Prefs::SetInt(AudioOffset::kKey, ms);
  AudioOffset::Apply();  // what start-up does with the stored value
  SimulatedAudioDevice card(48000, 1024, 1.0, 0.030);
  // The obstacle on the note at 4 s, passed by a hand that tilts for it.
  LedRun run = Play(
      card, 10, {0.5f, 4.0f, 9.0f}, [](double) { return 1.0 / 60; }, true, {}, 0);
  EXPECT_NEAR(run.passGame, 4.0, 0.02);
  // The vehicle meets it when the music heard is `ms` later than the game's own time for it.
  EXPECT_NEAR(run.passTrue - run.passGame, ms / 1000.0, 0.002);
}

INSTANTIATE_TEST_SUITE_P(Offsets, AudioOffsetRunTest, ::testing::Values(0, 80, -45));

}  // namespace
