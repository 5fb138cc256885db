// Whole runs of songs from 20 s to seven minutes on the real road, played by the bot: the vehicle
// reaches the end of the road when the song ends and each obstacle on its note, also for songs so
// short that they start beyond a speed-up.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/run/GameConfig.h"
#include "game/run/RunMath.h"
#include "game/songs/TimeCtrl.h"
#include "tests/game/RunFixture.h"

using namespace engine;

namespace {

class RunTimingTest : public testsupport::RunTest, public ::testing::WithParamInterface<float> {};

constexpr float kFixedStep = 0.02f;

TEST_P(RunTimingTest, TheRoadEndsWithTheSongAndEveryObstacleStandsOnItsNote) {
  const float length = GetParam();
  {
    // Notes 1.1 s apart: after thinning every one stays, and one lands in most stretches of road.
    Start(length, testsupport::EvenNotes(0.7f, length - 0.5f, 1.1f));
    const float L = player->pathCreator->length();
    const NoteList& notes = *TimeCtrl::Instance()->noteDatas;
    ASSERT_EQ(player->_listObs.size(), notes.size() - 2);
    EXPECT_NEAR(player->_times.back(), length, 1e-3f);

    RunBot bot(host.pointer(), BotMode::pass);
    std::vector<float> reached(player->_listObs.size(), -1.0f);
    float finishedAt = -1.0f;
    Tap();
    ASSERT_EQ(phase(), GamePhase::Phase1);
    // The song clock at the first frame on or past each obstacle and at the end of the road.
    const long maxFrames = static_cast<long>((length + 10) * 60);
    for (long f = 0; f < maxFrames && finishedAt < 0; ++f) {
      bot.Step();
      host.RunFrames(1);
      ASSERT_EQ(player->countLose, 0) << "the bot crashed at " << player->distanceTravelled;
      const float song = TimeCtrl::Instance()->curTimeMusic;
      for (size_t j = 0; j < reached.size(); ++j)
        if (reached[j] < 0 && player->distanceTravelled >= player->_listObs[j]._dst) reached[j] = song;
      if (player->isFinish) finishedAt = song;
    }
    ASSERT_GE(finishedAt, 0.0f) << "never reached the end of the road";
    EXPECT_NEAR(player->distanceTravelled, L, 1.0f);
    EXPECT_NEAR(finishedAt, length, kFixedStep + 1e-3f);
    for (size_t j = 0; j < reached.size(); ++j)
      EXPECT_NEAR(reached[j], notes[j + 1].timeAppear, kFixedStep + 1e-3f) << "obstacle " << j;
  }
}

// A song far longer than the scene's run-up strip: the strip lies under the vehicle and reaches
// ahead of it, and the ground is under it, at the start and after a minute of driving.
TEST_F(RunTimingTest, TheRunUpOfALongSongIsRoadUnderAndAheadOfTheVehicle) {
  const float length = 20 * 60;
  Start(length, testsupport::EvenNotes(0.7f, length - 0.5f, 1.1f));
  ASSERT_LT(player->distanceTravelled, -20000.0f);
  GameObject* strip = GameObject::Find("LeadIn");
  GameObject* ground = GameObject::Find("Ground");
  ASSERT_TRUE(strip && ground);
  RunBot bot(host.pointer(), BotMode::pass);
  Tap();
  for (int check = 0; check < 2; ++check) {
    const Vec3 car = player->transform()->position();
    const Vec3 ahead = player->pathCreator->GetDirectionAtDistance(0, EndOfPathInstruction::Stop);
    // Along the straight, the strip's centre stands between 0 and half its length ahead of the car.
    const float along = glm::dot(strip->transform()->position() - car, glm::normalize(ahead));
    EXPECT_GT(along, 500.0f) << "check " << check;
    EXPECT_LT(along, 2000.0f - 100.0f) << "check " << check;
    EXPECT_LT(
        glm::length(glm::vec2(ground->transform()->position().x - car.x, ground->transform()->position().z - car.z)),
        1000.0f)
        << "check " << check;
    for (int f = 0; f < 60 * 60; ++f) {
      bot.Step();
      host.RunFrames(1);
    }
    ASSERT_EQ(player->countLose, 0);
  }
}

// 67.2 s is where the start passes the first speed-up on this road, 21.8 s the second one; past
// about 310 s a song starts further back than the scene's run-up strip reaches.
INSTANTIATE_TEST_SUITE_P(SongLengths, RunTimingTest,
                         ::testing::Values(20.0f, 21.0f, 30.0f, 48.0f, 60.0f, 66.0f, 67.0f, 68.0f, 90.0f, 180.0f,
                                           300.0f, 420.0f),
                         [](const ::testing::TestParamInfo<float>& p) {
                           return std::to_string(static_cast<int>(p.param)) + "s";
                         });

}  // namespace
