// The world pulses with the song: on its notes and its beats, by the song timeline's clock, so
// the pulse stands still while the song does and is on time again after the clock jumps.
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/RenderSettings.h"
#include "game/base/LocalAssetMgr.h"
#include "game/run/MusicPulse.h"
#include "game/run/Scenery.h"
#include "game/songs/MusicCtrl.h"
#include "game/songs/TimeCtrl.h"
#include "game/ui/PauseCtrl.h"
#include "tests/game/RunFixture.h"

using namespace engine;
using testsupport::NotesAt;

namespace {

TEST(MusicPulseCurve, PeaksOnBeatsAndNotesAndFallsBetween) {
  const struct {
    float t, bpm, beat;
  } beats[] = {
      {0.0f, 120, 0.0f},     // nothing played yet
      {0.5f, 120, 1.0f},     // on a beat (two a second)
      {0.75f, 120, 0.125f},  // half way: (1/2)^3
      {0.6f, 100, 1.0f},     // 100 a minute: every 0.6 s
      {0.5f, 0, 1.0f},       // unknown tempo: 120
  };
  for (const auto& b : beats) EXPECT_NEAR(BeatPulse(b.t, b.bpm), b.beat, 1e-4f) << b.t << " at " << b.bpm;
  NoteList notes = *NotesAt({1.0f, 2.0f, 2.1f});
  const struct {
    float t, note;
  } hits[] = {{0.5f, 0.0f}, {1.0f, 1.0f}, {1.175f, 0.25f}, {1.35f, 0.0f}, {1.9f, 0.0f}, {2.1f, 1.0f}, {9.0f, 0.0f}};
  for (const auto& h : hits) EXPECT_NEAR(NotePulse(h.t, notes, 0.35f), h.note, 1e-4f) << h.t;
  EXPECT_EQ(NotePulse(1.0f, NoteList{}, 0.35f), 0.0f);
}

class RunPulseTest : public testsupport::RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    Scenery::themeOverride = "dusk";
  }
  void TearDown() override {
    Scenery::themeOverride.clear();
    RunTest::TearDown();
  }
  float Now() const { return TimeCtrl::Instance()->curTimeMusic; }
  // The lamp's glow as drawn: what the note pulse added to its material.
  float LampGlow() const { return lamp->emission.r - lampEmission.r; }
  // What the song's clock says the pulses are now.
  void ExpectOnTheClock() {
    const float t = Now();
    EXPECT_NEAR(pulse->note(), NotePulse(t, *TimeCtrl::Instance()->noteDatas, pulse->decay), 1e-5f) << t;
    EXPECT_NEAR(pulse->beat(), BeatPulse(t, MusicCtrl::Instance()->bpm), 1e-5f) << t;
    EXPECT_NEAR(LampGlow(), lamp->color.r * 0.9f * pulse->note(), 1e-5f) << t;
    EXPECT_EQ(RenderSettings::sky.pulse, pulse->beat());
  }
  void StartSong() {
    std::vector<float> times;
    for (float t = 1.0f; t < 58.0f; t += 0.9f) times.push_back(t);
    Start(60, NotesAt(times));
    MusicCtrl::Instance()->bpm = 100;
    pulse = FindObjectOfType<MusicPulse>();
    ASSERT_NE(pulse, nullptr);
    lamp = LocalAssetMgr::Instance().Load_Material("scn_dusk_lamp");
    ASSERT_TRUE(lamp);
    host.RunFrames(1);
    lampEmission = lamp->emission - Color(Vec3(lamp->color) * 0.9f * pulse->note(), 0);
  }
  MusicPulse* pulse = nullptr;
  std::shared_ptr<Material> lamp;
  Color lampEmission;
};

TEST_F(RunPulseTest, PulsesFollowTheSongClockThroughAPauseASeekAndARevive) {
  StartSong();
  // Before the first tap nothing has played: no pulse.
  EXPECT_EQ(pulse->note(), 0.0f);
  EXPECT_EQ(pulse->beat(), 0.0f);
  Tap();
  RunBot bot(host.pointer(), BotMode::pass);
  host.EveryFrame([&bot] { bot.Step(); });
  // Playing: the lamps flash and fade with every note.
  float highest = 0, lowest = 1;
  for (int f = 0; f < 120; ++f) {
    host.RunFrames(1);
    ExpectOnTheClock();
    highest = std::max(highest, pulse->note());
    lowest = std::min(lowest, pulse->note());
  }
  EXPECT_GT(highest, 0.8f);
  EXPECT_EQ(lowest, 0.0f);

  // Paused: clock and pulse stand still, whatever frames go by.
  ASSERT_TRUE(host.RunUntil([this] { return NotePulse(Now(), *TimeCtrl::Instance()->noteDatas) > 0.3f; }, 120));
  PauseCtrl::Instance()->Pause();
  host.RunFrames(1);
  const float pausedAt = Now(), note = pulse->note(), beat = pulse->beat(), glow = LampGlow();
  host.RunFrames(90);
  EXPECT_EQ(Now(), pausedAt);
  EXPECT_EQ(pulse->note(), note);
  EXPECT_EQ(pulse->beat(), beat);
  EXPECT_EQ(LampGlow(), glow);
  PauseCtrl::Instance()->Resume();
  host.RunFrames(1);
  ExpectOnTheClock();

  // A seek: the clock set to just after a note, and the next frame flashes for that note.
  TimeCtrl::Instance()->curTimeMusic = 20.8f + 0.05f;  // a note at 1 + 22 * 0.9 = 20.8
  host.RunFrames(1);
  ExpectOnTheClock();
  EXPECT_GT(pulse->note(), 0.5f);

  // A crash: the revive offer stops the song and the pulse with it; a revive goes on from the
  // same time, on the clock.
  player->Dead();
  ASSERT_EQ(phase(), GamePhase::Revive);
  host.RunFrames(1);
  const float crashedAt = Now(), noteAtCrash = pulse->note();
  host.RunFrames(120);
  EXPECT_EQ(Now(), crashedAt);
  EXPECT_EQ(pulse->note(), noteAtCrash);
  GameManager::Instance()->Continue();
  for (int f = 0; f < 60; ++f) {
    host.RunFrames(1);
    ExpectOnTheClock();
  }
  EXPECT_GT(Now(), crashedAt + 0.9f);
}

}  // namespace
