// The revive offer on screen: the draining ring, the decline button growing in at 4, and the
// three ways it ends, answered by taps at the buttons' on-screen places.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/BuildPaths.h"
#include "engine/core/Time.h"
#include "engine/host/OffscreenView.h"
#include "engine/tween/Tween.h"
#include "game/run/RunMath.h"
#include "game/songs/TimeCtrl.h"
#include "game/ui/LangProxy.h"
#include "game/ui/Stars.h"
#include "game/ui/UIRevive.h"
#include "game/ui/UIWin.h"
#include "game/ui/UiTapper.h"
#include "sdk/ads/AdMediation.h"
#include "sdk/ads/LocalAdMediation.h"
#include "tests/game/RunFixture.h"

namespace {

class ReviveTest : public testsupport::RunTest {
 protected:
  // A 60 s run that crashes once; returns with the offer just opened.
  void CrashIntoTheOffer() {
    Start(60.0f, testsupport::EvenNotes(2.0f, 58.0f, 1.5f));
    bot = std::make_unique<RunBot>(host.pointer(), BotMode::crashOnce);
    host.EveryFrame([this] {
      if (steering) bot->Step();
      if (tapper) tapper->Step();
    });
    ASSERT_TRUE(host.RunUntil([this] { return phase() == GamePhase::Revive; }, 60 * 60));
    steering = false;
    if (host.pointer().pressed()) host.pointer().Release();
    crashTime = TimeCtrl::Instance()->curTimeMusic;
    window = UIRevive::Instance();
    ASSERT_TRUE(window && window->hasOpen);
    PointerPort port{[this](engine::Vec2 p) { host.pointer().Press(p); },
                     [this](engine::Vec2 p) { host.pointer().MoveTo(p); }, [this] { host.pointer().Release(); },
                     [this] { return host.pointer().pressed(); }, [this] { return host.pointer().position(); }};
    tapper = std::make_unique<UiTapper>(port);
  }
  engine::GameObject* Control(const char* path) { return window->transform()->Find(path)->gameObject(); }
  bool ResultShown() const {
    return WindowMgr::Instance().IsOpen("UIWin") && !WindowMgr::Instance().IsOpen("UIRevive");
  }

  std::unique_ptr<RunBot> bot;
  std::unique_ptr<UiTapper> tapper;
  bool steering = true;
  float crashTime = 0;
  UIRevive* window = nullptr;
};

TEST_F(ReviveTest, TheRingDrainsTheDeclineButtonGrowsInAtFourAndTheEndIsGameOver) {
  CrashIntoTheOffer();
  ASSERT_NE(window->fill.get(), nullptr);
  EXPECT_FLOAT_EQ(window->fill->fillAmount, 0.0f);
  EXPECT_FALSE(Control("revive/no")->activeSelf());
  EXPECT_FALSE(TapPoint(Control("revive/no")).has_value());
  // The window scales in first; its countdown starts when it is fully open.
  ASSERT_TRUE(host.RunUntil([this] { return window->fillTweener != nullptr; }, 60));
  int64_t countdownFrom = engine::Time::frameCount();
  EXPECT_FLOAT_EQ(window->fill->fillAmount, 0.0f);
  EXPECT_TRUE(TapPoint(Control("revive/continue")).has_value());
  host.RunFrames(1);
  EXPECT_NEAR(window->fill->fillAmount, 5.0f / 6.0f, 0.01f);
  int frames = 1;
  while (!window->isShowNoBtn && frames < 400) {
    EXPECT_GT(window->ToValue, 4.0f);
    host.RunFrames(1);
    ++frames;
  }
  // Revealed on the first update at or below 4, once, starting from nothing.
  EXPECT_LE(window->ToValue, 4.0f);
  EXPECT_TRUE(Control("revive/no")->activeSelf());
  EXPECT_LT(Control("revive/no")->transform()->localScale().x, 0.1f);
  EXPECT_LT(window->noTxt->color.a, 0.1f);
  host.RunFrames(15);
  EXPECT_GT(Control("revive/no")->transform()->localScale().x, 0.5f);
  host.RunFrames(16);
  EXPECT_FLOAT_EQ(Control("revive/no")->transform()->localScale().x, 1.0f);
  EXPECT_FLOAT_EQ(window->noTxt->color.a, 1.0f);
  EXPECT_EQ(phase(), GamePhase::Revive);

  // Six seconds from the opening the countdown ends the run, where it crashed.
  ASSERT_TRUE(host.RunUntil([this] { return phase() != GamePhase::Revive; }, 400));
  EXPECT_EQ(phase(), GamePhase::GameOver);
  EXPECT_NEAR(static_cast<double>(engine::Time::frameCount() - countdownFrom), 6.0 * 60, 2.0);
  EXPECT_TRUE(ResultShown());
  EXPECT_FLOAT_EQ(window->fill->fillAmount, 0.0f);
  EXPECT_FLOAT_EQ(TimeCtrl::Instance()->curTimeMusic, crashTime);
  EXPECT_FALSE(window->offerLive());
}

TEST_F(ReviveTest, ATapOnDeclineEndsTheRunAtItsCrashTime) {
  CrashIntoTheOffer();
  // Not there to tap until it has grown in.
  ASSERT_TRUE(host.RunUntil([this] { return window->isShowNoBtn; }, 400));
  host.RunFrames(31);
  int64_t tappedAt = engine::Time::frameCount();
  ASSERT_TRUE(tapper->Tap(Control("revive/no")));
  ASSERT_TRUE(host.RunUntil([this] { return phase() != GamePhase::Revive; }, 30));
  EXPECT_LT(engine::Time::frameCount() - tappedAt, 10);
  EXPECT_EQ(phase(), GamePhase::GameOver);
  EXPECT_TRUE(ResultShown());
  EXPECT_FLOAT_EQ(TimeCtrl::Instance()->curTimeMusic, crashTime);
  EXPECT_EQ(player->countLose, 1);
  // Nothing of the closed offer fires later.
  host.RunFrames(400);
  EXPECT_EQ(phase(), GamePhase::GameOver);
  EXPECT_EQ(StarsFor(TimeCtrl::Instance()->curTimeMusic, 60.0f), StarsFor(crashTime, 60.0f));
}

// Continue shows a rewarded video of the local advert network; the countdown stands still
// behind it, and the reward puts the run back on the road at its crash time.
TEST_F(ReviveTest, ContinueWatchesAVideoAndTheRunGoesOnFromTheCrash) {
  CrashIntoTheOffer();
  auto* ads = dynamic_cast<sdk::LocalAdMediation*>(&sdk::Ads());
  ASSERT_NE(ads, nullptr);
  ASSERT_TRUE(host.RunUntil([&] { return window->fillTweener && ads->IsRewardedVideoAvailable(); }, 120));
  host.RunFrames(30);
  ASSERT_TRUE(tapper->Tap(Control("revive/continue")));
  ASSERT_TRUE(host.RunUntil([&] { return ads->showing() == sdk::LocalAdMediation::Showing::RewardedVideo; }, 30));
  float heldAt = window->ToValue;
  host.RunFrames(60 * 5);
  EXPECT_EQ(phase(), GamePhase::Revive);
  EXPECT_FLOAT_EQ(window->ToValue, heldAt);
  ASSERT_TRUE(host.RunUntil([this] { return phase() != GamePhase::Revive; }, 60 * 15));
  EXPECT_EQ(phase(), GamePhase::Phase1);
  // The network pays at the video's end and closes it a second later; the run waits for that.
  EXPECT_EQ(ads->showing(), sdk::LocalAdMediation::Showing::None);
  EXPECT_FALSE(WindowMgr::Instance().IsOpen("UIRevive"));
  EXPECT_TRUE(WindowMgr::Instance().IsOpen("UIIngame"));
  EXPECT_NEAR(TimeCtrl::Instance()->curTimeMusic, crashTime, 0.021);
  steering = true;
  ASSERT_TRUE(host.RunUntil([this] { return WindowMgr::Instance().IsOpen("UIWin"); }, 60 * 70));
  EXPECT_TRUE(player->isFinish);
  EXPECT_EQ(player->countLose, 1);
}

// A video that fails to show changes nothing: the offer stays and its countdown decides.
TEST_F(ReviveTest, AFailedVideoLeavesTheCountdownToDecide) {
  CrashIntoTheOffer();
  auto* ads = dynamic_cast<sdk::LocalAdMediation*>(&sdk::Ads());
  ASSERT_NE(ads, nullptr);
  ads->settings.showFails = true;
  ASSERT_TRUE(host.RunUntil([&] { return window->fillTweener && ads->IsRewardedVideoAvailable(); }, 120));
  int64_t from = engine::Time::frameCount();
  ASSERT_TRUE(tapper->Tap(Control("revive/continue")));
  ASSERT_TRUE(host.RunUntil([this] { return window->videoFailed; }, 120));
  EXPECT_EQ(phase(), GamePhase::Revive);
  ASSERT_TRUE(host.RunUntil([this] { return phase() != GamePhase::Revive; }, 60 * 8));
  EXPECT_EQ(phase(), GamePhase::GameOver);
  EXPECT_TRUE(ResultShown());
  // The countdown was never held: it ended about six seconds after it began.
  EXPECT_LE(engine::Time::frameCount() - from, 6 * 60 + 2);
  EXPECT_FLOAT_EQ(TimeCtrl::Instance()->curTimeMusic, crashTime);
}

// With no video to be had, Continue says so under the ring for two seconds ("No video right
// now", in the language of the game) and the countdown goes on to the result.
TEST_F(ReviveTest, ContinueWithNoVideoSaysSoAndTheCountdownGoesOn) {
  auto* ads = dynamic_cast<sdk::LocalAdMediation*>(&sdk::Ads());
  ASSERT_NE(ads, nullptr);
  ads->settings.fill = false;
  CrashIntoTheOffer();
  ASSERT_TRUE(host.RunUntil([&] { return window->fillTweener != nullptr; }, 120));
  EXPECT_FALSE(window->noVideo->gameObject()->activeInHierarchy());
  host.RunFrames(30);
  const float before = window->fill->fillAmount;
  ASSERT_TRUE(tapper->Tap(Control("revive/continue")));
  ASSERT_TRUE(host.RunUntil([this] { return window->videoFailed; }, 30));
  EXPECT_TRUE(window->noVideo->gameObject()->activeInHierarchy());
  EXPECT_EQ(window->noVideo->text, "No video right now");
  LangProxy::ChangeLanguage(SystemLanguage::ChineseSimplified);
  EXPECT_EQ(window->noVideo->text, "暂时没有视频");
  LangProxy::ChangeLanguage(SystemLanguage::English);
  host.RunFrames(60);
  EXPECT_TRUE(window->noVideo->gameObject()->activeInHierarchy());
  EXPECT_LT(window->fill->fillAmount, before);  // the countdown goes on
  host.RunFrames(61);
  EXPECT_FALSE(window->noVideo->gameObject()->activeInHierarchy());
  ASSERT_TRUE(host.RunUntil([this] { return ResultShown(); }, 60 * 6));
  ads->settings.fill = true;
}

}  // namespace

namespace {

class ReviveShot : public ReviveTest {
 protected:
  void TearDown() override {
    view.Close();
    ReviveTest::TearDown();
  }
  engine::OffscreenView view;
};

TEST_F(ReviveShot, HalfDrainedRing) {
  CrashIntoTheOffer();
  std::string err;
  ASSERT_TRUE(view.Open(540, 960, &err)) << err;
  ASSERT_TRUE(host.RunUntil([this] { return window->fill->fillAmount > 0 && window->fill->fillAmount <= 0.5f; }, 400));
  host.RunFrames(1);
  engine::Pixels img = view.Capture();
  EXPECT_TRUE(engine::WritePng(img, std::string(TILTRUN_BINARY_DIR) + "/revive_half.png", &err)) << err;
  // The ring stands 160 reference units (80 px) above the middle of the screen, 105 px to its
  // outside; rows count from the bottom. Half drained from the top clockwise: the right
  // half is lit, the left half shows the dim track.
  auto green = [&](int x, int y) {
    const uint8_t* p = img.At(x, y);
    return p[1] > 200 && p[0] < 140 && p[2] < 160;
  };
  const int cx = 270, cy = 480 + 80, r = 90;
  EXPECT_TRUE(green(cx + r, cy));
  EXPECT_TRUE(green(cx + 3, cy + r));
  EXPECT_TRUE(green(cx + 63, cy - 63));
  EXPECT_FALSE(green(cx - r, cy));
  EXPECT_FALSE(green(cx - 63, cy + 63));
  EXPECT_FALSE(green(cx - 63, cy - 63));
  // The decline button is out by now: its grey pill below the green continue button.
  const uint8_t* no = img.At(cx - 80, 960 - 690);
  EXPECT_GT(no[0], 150);
  EXPECT_GT(no[2], 150);

  // In Chinese the labels change and the ring is drawn the same. The countdown has gone on by
  // a frame, so only the labels' rows are compared.
  LangProxy::ChangeLanguage(SystemLanguage::ChineseSimplified);
  host.RunFrames(1);
  engine::Pixels zh = view.Capture();
  LangProxy::ChangeLanguage(SystemLanguage::English);
  EXPECT_TRUE(engine::WritePng(zh, std::string(TILTRUN_BINARY_DIR) + "/revive_half_zh.png", &err)) << err;
  auto differing = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += std::memcmp(img.At(x, y), zh.At(x, y), 3) != 0;
    return n;
  };
  EXPECT_GT(differing(170, 960 - 230, 370, 960 - 180), 200);  // "Revive?"
  EXPECT_GT(differing(180, 960 - 605, 360, 960 - 565), 200);  // "Continue"
  EXPECT_TRUE(green(cx + r, cy));
  EXPECT_FALSE(green(cx - r, cy));
}

}  // namespace
