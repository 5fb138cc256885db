// Pause and keys: the pause button, Esc, P or the window losing focus stop the run's clock,
// motion, tweens and music together and show the pause window; resuming counts 3-2-1 over the
// stopped run, the finger already steering and the lean held at the pause kept, then goes on with
// audio and timeline together. Holding Left/Right or A/D tilts the car as a drag would.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/BuildPaths.h"
#include "engine/core/Time.h"
#include "engine/host/OffscreenView.h"
#include "engine/host/SdlHost.h"
#include "engine/input/Input.h"
#include "game/base/ObjectPool.h"
#include "game/run/RunSounds.h"
#include "game/run/behaviours/ObsTilt.h"
#include "game/songs/MusicCtrl.h"
#include "game/songs/TimeCtrl.h"
#include "game/ui/PauseCtrl.h"
#include "game/ui/UIIngame.h"
#include "game/ui/UiTapper.h"
#include "game/ui/WindowMgr.h"
#include "tests/game/RunFixture.h"
#include "tests/support/SdlMouse.h"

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
  auto standing = [&] {
    EXPECT_EQ(TimeCtrl::Instance()->curTimeMusic, t);
    EXPECT_EQ(player->distanceTravelled, d);
    EXPECT_EQ(music()->timeAsDouble(), audio);
    EXPECT_EQ(hammer->transform()->GetChild(0)->localEulerAngles(), arm);
    EXPECT_EQ(phase(), GamePhase::Phase1);
  };
  host.RunFrames(600);  // ten seconds
  standing();
  // P starts the countdown: 3, 2, 1 over the road, the run still standing, the pause window gone.
  Key(KeyCode::P);
  EXPECT_TRUE(PauseCtrl::Instance()->countingDown);
  EXPECT_FALSE(WindowMgr::Instance().IsOpen("UIPause"));
  UIIngame* ui = UIIngame::Instance();
  std::vector<int> shown;
  while (PauseCtrl::Instance()->isPaused && shown.size() < 400) {
    shown.push_back(ui->countdownShown);
    standing();  // up to the countdown's last frame
    host.RunFrames(1);
  }
  EXPECT_EQ(shown.front(), 3);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), 2), 60);
  EXPECT_EQ(shown.back(), 1);
  EXPECT_NEAR(static_cast<double>(shown.size()), 3 * 60, 2);
  EXPECT_FALSE(ui->countdown->gameObject()->activeSelf());
  host.RunFrames(2);
  EXPECT_NE(hammer->transform()->GetChild(0)->localEulerAngles(), arm);  // swinging again
  ASSERT_TRUE(host.RunUntil([] { return TimeCtrl::Instance()->curTimeMusic >= 59.5f; }, 60 * 40));
  EXPECT_NEAR(music()->timeAsDouble(), TimeCtrl::Instance()->curTimeMusic, Time::fixedDeltaTime());
  ASSERT_TRUE(host.RunUntil([] { return WindowMgr::Instance().IsOpen("UIWin"); }, 60 * 5));
  EXPECT_TRUE(player->isFinish);
}

// The display's pause button pauses at the finger's touch; the countdown can be paused again by
// Esc, and the window losing focus during it pauses too.
TEST_F(RunPauseTest, ThePauseButtonPausesAtATouchAndTheCountdownCanBePausedAgain) {
  Start(60, NotesAt({1, 2}));
  UIIngame* ui = UIIngame::Instance();
  EXPECT_FALSE(ui->pauseBtn->activeSelf());  // not before the run plays
  Tap();
  ASSERT_TRUE(ui->pauseBtn->activeInHierarchy());
  std::optional<Vec2> at = TapPoint(ui->pauseBtn.get());
  ASSERT_TRUE(at.has_value());
  host.pointer().Press(*at);
  host.RunFrames(1);
  EXPECT_TRUE(PauseCtrl::Instance()->isPaused);  // at the touch, not at the lift
  EXPECT_EQ(Tilt(), 0.0f);                       // and the touch steered nothing
  host.pointer().Release();
  host.RunFrames(1);
  Key(KeyCode::Escape);
  ASSERT_TRUE(PauseCtrl::Instance()->countingDown);
  host.RunFrames(30);
  Key(KeyCode::Escape);  // paused again
  EXPECT_TRUE(PauseCtrl::Instance()->isPaused);
  EXPECT_FALSE(PauseCtrl::Instance()->countingDown);
  EXPECT_TRUE(WindowMgr::Instance().IsOpen("UIPause"));
  EXPECT_FALSE(ui->countdown->gameObject()->activeSelf());
  Key(KeyCode::P);
  ASSERT_TRUE(PauseCtrl::Instance()->countingDown);
  PauseCtrl::Instance()->OnApplicationPause(true);  // focus lost
  EXPECT_FALSE(PauseCtrl::Instance()->countingDown);
  EXPECT_TRUE(WindowMgr::Instance().IsOpen("UIPause"));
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

// In a real window, through SDL's events: the car leans on a held mouse button for the obstacle
// ahead, the window loses focus (the run pauses, the pause window shows; left next to the build
// as pause_screenshot.png), the button is let go, the window comes back and a click on the pause
// window counts 3-2-1 (countdown_screenshot.png). The lean held at the pause is kept all along,
// and the obstacle passes.
TEST_F(RunPauseTest, APausedLeanIsKeptThroughTheCountdownAndTheNextObstaclePasses) {
  Start(60, NotesAt({1, 6, 40}));  // one obstacle, 6 s after the tap
  ASSERT_EQ(player->_listObs.size(), 1u);
  const Obs obstacle = player->_listObs.front();
  const TypeDrag pass = obstacle._objObs->GetComponent<ObsTilt>()->pass;
  ASSERT_NE(pass, TypeDrag::none);
  const int side = pass == TypeDrag::left ? -1 : 1;  // a drag to the left leans left
  Tap();
  auto push = [](Uint32 type, int x = 270, Uint8 windowEvent = 0) {
    SDL_Event e{};
    e.type = type;
    if (type != SDL_WINDOWEVENT) return testsupport::PushMouse(type, x, 480);
    e.window.event = windowEvent;
    SDL_PushEvent(&e);
  };
  int frame = 0;
  float leanAtPause = 0, leanAfterLift = 0, leanInCountdown = 0;
  bool pausedSeen = false, countdownSeen = false;
  std::string err;
  SdlHostOptions o;
  o.fixedStep = true;
  o.maxFrames = 60 * 12;
  o.beforeFrame = [&] {
    ++frame;
    const int x = 270 + side * 10 * std::min(std::max(frame - 10, 0), 12);  // 120 pixels over 12 frames
    if (frame == 10) push(SDL_MOUSEBUTTONDOWN);
    if (frame > 10 && frame <= 22) push(SDL_MOUSEMOTION, x);
    if (frame == 150) {  // 2.5 s into the run, the lean held
      leanAtPause = Tilt();
      push(SDL_WINDOWEVENT, 0, SDL_WINDOWEVENT_FOCUS_LOST);
    }
    if (frame == 160) {
      pausedSeen = PauseCtrl::Instance()->isPaused && WindowMgr::Instance().IsOpen("UIPause");
      push(SDL_MOUSEBUTTONUP, x);  // the finger leaves while paused
    }
    if (frame == 200) {
      leanAfterLift = Tilt();
      push(SDL_WINDOWEVENT, 0, SDL_WINDOWEVENT_FOCUS_GAINED);
      push(SDL_MOUSEBUTTONDOWN);  // a tap on the pause window
    }
    if (frame == 204) push(SDL_MOUSEBUTTONUP);
    if (frame == 270) {  // a second and a bit after the tap
      countdownSeen = PauseCtrl::Instance()->countingDown && UIIngame::Instance()->countdownShown == 2;
      leanInCountdown = Tilt();
    }
    if (player->distanceTravelled > obstacle._dst + 6 || player->countLose > 0) SdlHost::RequestQuit();
  };
  ASSERT_EQ(SdlHost::Run(o), 0);
  EXPECT_GT(std::abs(leanAtPause), 40.0f);
  EXPECT_EQ(leanAtPause * side < 0, true) << leanAtPause;  // leaning the way that passes
  EXPECT_TRUE(pausedSeen);
  EXPECT_EQ(leanAfterLift, leanAtPause);  // the lift while paused leaves the lean
  EXPECT_TRUE(countdownSeen) << UIIngame::Instance()->countdownShown;
  EXPECT_EQ(leanInCountdown, leanAtPause);  // and so does the tap that resumed
  EXPECT_FALSE(PauseCtrl::Instance()->isPaused);
  EXPECT_EQ(player->countLose, 0);
  EXPECT_GT(player->distanceTravelled, obstacle._dst + 6);
  EXPECT_EQ(player->runScore.passed(), 1);
}

// The pause window, the countdown and the pause button as the player sees them, checked where
// each stands on screen (left next to the build as pause_screenshot.png, countdown_screenshot.png
// and pause_button_screenshot.png).
TEST_F(RunPauseTest, ThePauseWindowTheCountdownAndThePauseButtonOnScreen) {
  OffscreenView view;
  std::string err;
  ASSERT_TRUE(view.Open(540, 960, &err)) << err;
  Start(60, NotesAt({1, 2}));
  Tap();
  host.RunFrames(30);
  auto shoot = [&](const char* name) {
    host.RunFrames(1);
    Pixels img = view.Capture();
    EXPECT_TRUE(WritePng(img, std::string(TILTRUN_BINARY_DIR) + "/" + name, &err)) << err;
    return img;
  };
  // The pause button, top left: a dark panel with two white bars (the window is 540 x 960, half a
  // pixel per reference unit; the button stands 110 units in and 150 down).
  Pixels button = shoot("pause_button_screenshot.png");
  ASSERT_EQ(button.width, 540);
  for (int x : {55 - 11, 55 + 11}) {
    const uint8_t* p = button.At(x, 960 - 75);
    EXPECT_TRUE(p[0] > 230 && p[1] > 230 && p[2] > 230) << "bar at " << x << ": " << int(p[0]) << "," << int(p[1]);
  }
  const uint8_t* between = button.At(55, 960 - 75);
  EXPECT_LT(between[0] + between[1] + between[2], 600);
  Key(KeyCode::Escape);
  Pixels paused = shoot("pause_screenshot.png");
  // "Paused" in white over the dimmed run, 60 units above the middle.
  int white = 0;
  for (int y = 480 + 60 - 25; y < 480 + 60 + 25; ++y)
    for (int x = 140; x < 400; ++x) white += paused.At(x, y)[0] > 230 && paused.At(x, y)[2] > 230;
  EXPECT_GT(white, 400);
  Key(KeyCode::P);
  host.RunFrames(80);  // into the "2"
  ASSERT_EQ(UIIngame::Instance()->countdownShown, 2);
  Pixels counting = shoot("countdown_screenshot.png");
  // A big white "2" 130 units above the middle, over the undimmed run.
  white = 0;
  for (int y = 480 + 130 - 60; y < 480 + 130 + 60; ++y)
    for (int x = 230; x < 310; ++x) white += counting.At(x, y)[0] > 230 && counting.At(x, y)[1] > 230;
  EXPECT_GT(white, 800);
  EXPECT_FALSE(WindowMgr::Instance().IsOpen("UIPause"));
  view.Close();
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
