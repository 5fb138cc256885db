// Pause and keys: Esc, P or the window losing focus stop the run's clock, motion, tweens and
// music together and show the pause window; resuming goes on with audio and timeline together.
// Holding Left/Right or A/D tilts the car as a drag would.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/host/SdlHost.h"
#include "engine/input/Input.h"
#include "game/base/ObjectPool.h"
#include "game/run/RunSounds.h"
#include "game/songs/MusicCtrl.h"
#include "game/songs/TimeCtrl.h"
#include "game/ui/PauseCtrl.h"
#include "game/ui/WindowMgr.h"
#include "tests/game/RunFixture.h"

using namespace engine;
using testsupport::NotesAt;

namespace {

class RunPauseTest : public testsupport::RunTest {
 protected:
  void Key(KeyCode k) {
    Input::FeedKey(k, true);
    host.RunFrames(1);
    Input::FeedKey(k, false);
    host.RunFrames(1);
  }
  float Tilt() const {
    float l = player->_rotateLeft->localEulerAngles().z, r = player->_rotateRight->localEulerAngles().z;
    if (l != 0) return l > 180 ? l - 360 : l;
    return r > 180 ? r - 360 : r;
  }
  AudioSource* music() { return MusicCtrl::Instance()->musicSoure.get(); }
};

TEST_F(RunPauseTest, TenSecondsOfPauseAtThirtyLeaveAudioAndTimelineTogetherToTheEnd) {
  Start(60, NotesAt({1, 2}));
  // A swinging hammer beside the road: its tween must stand still too.
  GameObject* hammer = ObjectPool::Instance->GetObj("Obstacle/hammer_in");
  ASSERT_NE(hammer, nullptr);
  hammer->transform()->SetPosition(player->transform()->position() + Vec3(30, 0, 0));
  hammer->SetActive(true);
  Tap();
  ASSERT_EQ(phase(), GamePhase::Phase1);
  ASSERT_TRUE(host.RunUntil([] { return TimeCtrl::Instance()->curTimeMusic >= 30.0f; }, 60 * 40));
  Key(KeyCode::Escape);
  ASSERT_TRUE(PauseCtrl::Instance()->isPaused);
  EXPECT_TRUE(WindowMgr::Instance().IsOpen("UIPause"));
  float t = TimeCtrl::Instance()->curTimeMusic, d = player->distanceTravelled;
  double audio = music()->timeAsDouble();
  Vec3 arm = hammer->transform()->GetChild(0)->localEulerAngles();
  host.RunFrames(600);  // ten seconds
  EXPECT_EQ(TimeCtrl::Instance()->curTimeMusic, t);
  EXPECT_EQ(player->distanceTravelled, d);
  EXPECT_EQ(music()->timeAsDouble(), audio);
  EXPECT_EQ(hammer->transform()->GetChild(0)->localEulerAngles(), arm);
  EXPECT_EQ(phase(), GamePhase::Phase1);
  Key(KeyCode::P);
  EXPECT_FALSE(PauseCtrl::Instance()->isPaused);
  EXPECT_FALSE(WindowMgr::Instance().IsOpen("UIPause"));
  EXPECT_NE(hammer->transform()->GetChild(0)->localEulerAngles(), arm);  // swinging again
  ASSERT_TRUE(host.RunUntil([] { return TimeCtrl::Instance()->curTimeMusic >= 59.5f; }, 60 * 40));
  EXPECT_NEAR(music()->timeAsDouble(), TimeCtrl::Instance()->curTimeMusic, Time::fixedDeltaTime());
  ASSERT_TRUE(host.RunUntil([] { return WindowMgr::Instance().IsOpen("UIWin"); }, 60 * 5));
  EXPECT_TRUE(player->isFinish);
}

TEST_F(RunPauseTest, OnlyAPlayingRunPausesAndAnUnloadedOneLeavesTheClockRunning) {
  Start(60, NotesAt({1, 2}));
  Key(KeyCode::P);  // before the first tap
  EXPECT_FALSE(PauseCtrl::Instance()->isPaused);
  Tap();
  Key(KeyCode::P);
  ASSERT_TRUE(PauseCtrl::Instance()->isPaused);
  EXPECT_TRUE(Time::paused());
  Start(60, NotesAt({1, 2}));  // the run scene goes while paused
  EXPECT_FALSE(Time::paused());
  EXPECT_FALSE(PauseCtrl::Instance()->isPaused);
}

TEST_F(RunPauseTest, HoldingAnArrowKeyOrALetterTiltsTheCarAndLettingGoLevelsIt) {
  Start(60, NotesAt({1, 2}));
  Tap();
  for (auto [key, sign] :
       {std::pair{KeyCode::Left, 1.0f}, {KeyCode::D, -1.0f}, {KeyCode::A, 1.0f}, {KeyCode::Right, -1.0f}}) {
    Input::FeedKey(key, true);
    host.RunFrames(4);
    float partway = Tilt();
    host.RunFrames(12);
    EXPECT_GT(partway * sign, 5.0f);
    EXPECT_LT(partway * sign, 55.0f);  // it leans in over a few frames, not at once
    EXPECT_FLOAT_EQ(Tilt(), 60.0f * sign);
    Input::FeedKey(key, false);
    host.RunFrames(10);
    EXPECT_EQ(Tilt(), 0.0f);
  }
}

// In a window: the window losing focus pauses the run and shows the pause window (left next to
// the build as pause_screenshot.png); a click on it plays on.
TEST_F(RunPauseTest, LosingFocusPausesAndAClickPlaysOn) {
  Start(60, NotesAt({1, 2}));
  Tap();
  int frame = 0;
  bool pausedSeen = false;
  SdlHostOptions o;
  o.fixedStep = true;
  o.maxFrames = 40;
  auto push = [](Uint32 type, Uint8 windowEvent = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_WINDOWEVENT) e.window.event = windowEvent;
    else {
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.x = 270;
      e.button.y = 480;
    }
    SDL_PushEvent(&e);
  };
  o.beforeFrame = [&] {
    ++frame;
    if (frame == 5) push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST);
    if (frame == 20) {
      pausedSeen = PauseCtrl::Instance()->isPaused && WindowMgr::Instance().IsOpen("UIPause");
      push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED);
      push(SDL_MOUSEBUTTONDOWN);
    }
    if (frame == 22) push(SDL_MOUSEBUTTONUP);
  };
  ASSERT_EQ(SdlHost::Run(o), 0);
  EXPECT_TRUE(pausedSeen);
  EXPECT_FALSE(PauseCtrl::Instance()->isPaused);
  EXPECT_FALSE(WindowMgr::Instance().IsOpen("UIPause"));

  // The pause window as the player sees it.
  Key(KeyCode::Escape);
  ASSERT_TRUE(PauseCtrl::Instance()->isPaused);
  SdlHostOptions shot;
  shot.screenshotPath = std::string(TILTRUN_BINARY_DIR) + "/pause_screenshot.png";
  shot.screenshotFrame = 2;
  EXPECT_EQ(SdlHost::Run(shot), 0);
}

}  // namespace

namespace {

// The run's sound effects: each is a real sound (not silence, short), played at its moment under
// the music's volume, and none plays while the sound switch is off.
class RunSoundsTest : public testsupport::RunTest {
 protected:
  static int Played(RunSfx s) { return RunSounds::played[static_cast<int>(s)]; }
};

TEST_F(RunSoundsTest, EffectsAreRealSoundsPlayedAtTheirMomentAndMutedByTheSoundSwitch) {
  for (int i = 0; i < static_cast<int>(RunSfx::count); ++i) {
    auto clip = RunSounds::Clip(static_cast<RunSfx>(i));
    ASSERT_TRUE(clip) << i;
    EXPECT_GT(clip->length(), 0.05f);
    EXPECT_LT(clip->length(), 1.5f);
    std::vector<float> pcm(static_cast<size_t>(clip->samples()));
    clip->ReadFrames(0, clip->samples(), pcm.data());
    float peak = 0;
    for (float v : pcm) peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.1f) << i;
    EXPECT_LT(peak, 1.0f) << i;
  }
  for (bool soundOn : {true, false}) {
    SCOPED_TRACE(soundOn);
    MusicCtrl::Instance()->SetIsSoundOn(soundOn);
    int before[static_cast<int>(RunSfx::count)];
    std::copy(std::begin(RunSounds::played), std::end(RunSounds::played), before);
    Start(30, NotesAt({1, 2}));
    Tap();
    player->Dead();  // the first crash: the revive offer
    host.RunFrames(2);
    GameManager::Instance()->Continue();
    host.RunFrames(2);
    player->distanceTravelled = player->pathCreator->length();  // the end of the road
    host.RunFrames(2);
    int n = soundOn ? 1 : 0;
    EXPECT_EQ(Played(RunSfx::tap) - before[0], n);
    EXPECT_EQ(Played(RunSfx::crash) - before[2], n);
    EXPECT_EQ(Played(RunSfx::revive) - before[3], n);
    EXPECT_EQ(Played(RunSfx::finish) - before[4], n);
  }
  MusicCtrl::Instance()->SetIsSoundOn(true);
  EXPECT_LT(RunSounds::kVolume, 1.0f);
}

}  // namespace
