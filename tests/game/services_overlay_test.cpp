// The local advert network on screen: the rewarded video over the run (moving picture,
// countdown, progress, then a close button pressed by a scripted finger) and the banner strip,
// drawn by the real renderer on the offscreen driver. The pictures are left next to the build.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/BuildPaths.h"
#include "engine/host/OffscreenView.h"
#include "engine/io/FileUtil.h"
#include "engine/ui/Text.h"
#include "game/services/ads/IVideoAds.h"
#include "game/services/core/Bootstrap.h"
#include "game/ui/AdCtrl.h"
#include "game/ui/UiTapper.h"
#include "sdk/ads/AdOverlay.h"
#include "sdk/ads/LocalAdMediation.h"
#include "tests/game/RunFixture.h"

using namespace engine;

namespace {

struct Rgb {
  int r, g, b;
};
Rgb Px(const Pixels& img, int x, int y) {
  const uint8_t* p = img.At(x, y);
  return {p[0], p[1], p[2]};
}
bool Near(Rgb a, Rgb b, int tolerance = 12) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) <= tolerance;
}

class OverlayTest : public testsupport::RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    std::string err;
    ASSERT_TRUE(view.Open(540, 960, &err)) << err;
    Start(60.0f, testsupport::EvenNotes(2.0f, 58.0f, 1.5f));
    PointerPort port{[this](Vec2 p) { host.pointer().Press(p); }, [this](Vec2 p) { host.pointer().MoveTo(p); },
                     [this] { host.pointer().Release(); }, [this] { return host.pointer().pressed(); },
                     [this] { return host.pointer().position(); }};
    tapper = std::make_unique<UiTapper>(port);
    host.EveryFrame([this] { tapper->Step(); });
    ads = dynamic_cast<sdk::LocalAdMediation*>(&sdk::Ads());
    ASSERT_NE(ads, nullptr);
  }
  void TearDown() override {
    view.Close();
    RunTest::TearDown();
  }
  GameObject* Find(const char* name) { return GameObject::Find(name); }
  std::string Analytics() {
    std::string text;
    ReadFile(dataDir + "/analytics.jsonl", &text);
    return text;
  }
  OffscreenView view;
  std::unique_ptr<UiTapper> tapper;
  sdk::LocalAdMediation* ads = nullptr;
};

TEST_F(OverlayTest, ARewardedVideoPlaysOverTheRunAndItsCloseButtonIsPressedAtTheEnd) {
  ASSERT_TRUE(host.RunUntil([] { return Bootstrap::GetService<IVideoAds>()->RewardedVideoAvailability(); }, 180));
  bool rewarded = false, failed = false;
  AdCtrl::Instance()->ShowVideoAds([&] { rewarded = true; }, [&] { failed = true; });
  host.RunFrames(4 * 60);
  ASSERT_EQ(ads->showing(), sdk::LocalAdMediation::Showing::RewardedVideo);

  Pixels shot = view.Capture();
  std::string err;
  EXPECT_TRUE(WritePng(shot, std::string(TILTRUN_BINARY_DIR) + "/advert_video.png", &err)) << err;
  // The advert covers the whole screen: its dark frame at the corners, not the run's road or sky.
  EXPECT_TRUE(Near(Px(shot, 4, 4), {13, 13, 23}));
  EXPECT_TRUE(Near(Px(shot, 535, 955), {13, 13, 23}));
  GameObject* countdown = Find("Countdown");
  ASSERT_NE(countdown, nullptr);
  EXPECT_EQ(countdown->GetComponent<Text>()->text, "Reward in 7 s");
  // The picture moves: two frames a second apart differ inside it.
  host.RunFrames(60);
  Pixels later = view.Capture();
  int changed = 0;
  for (int y = 300; y < 700; y += 8)
    for (int x = 20; x < 520; x += 8) changed += !Near(Px(shot, x, y), Px(later, x, y), 3);
  EXPECT_GT(changed, 50);
  EXPECT_EQ(countdown->GetComponent<Text>()->text, "Reward in 6 s");
  // No close button before the end, so nobody can tap it.
  EXPECT_FALSE(TapPoint(Find("AdvertOverlay")->transform()->Find("Advert/Close")->gameObject()).has_value());

  ASSERT_TRUE(host.RunUntil([&] { return ads->showEnded(); }, 10 * 60));
  EXPECT_TRUE(rewarded);
  GameObject* close = Find("Close");
  ASSERT_NE(close, nullptr);
  ASSERT_TRUE(tapper->Tap(close));
  ASSERT_TRUE(host.RunUntil([&] { return ads->showing() == sdk::LocalAdMediation::Showing::None; }, 30));
  EXPECT_FALSE(failed);
  EXPECT_FALSE(Find("AdvertOverlay")) << "nothing of the advert is left on screen";
  std::string log = Analytics();
  EXPECT_LT(log.find("videoads_show_ready"), log.find("\"videoads_show\""));
  EXPECT_LT(log.find("\"videoads_show\""), log.find("videoads_finish"));
}

TEST_F(OverlayTest, TheBannerIsAStripAtTheBottomAndATapOnItIsReported) {
  AdCtrl::Instance()->LoadBannerAds();
  host.RunFrames(90);
  ASSERT_TRUE(ads->bannerVisible());
  Pixels shot = view.Capture();
  std::string err;
  EXPECT_TRUE(WritePng(shot, std::string(TILTRUN_BINARY_DIR) + "/advert_banner.png", &err)) << err;
  // 150 of 1920 reference units: the bottom 75 pixels of a 960-pixel screen.
  const Rgb cream{250, 245, 230};
  EXPECT_TRUE(Near(Px(shot, 4, 4), cream));
  EXPECT_TRUE(Near(Px(shot, 535, 70), cream));
  EXPECT_FALSE(Near(Px(shot, 270, 85), cream)) << "the strip is no higher than a banner";

  ASSERT_TRUE(tapper->Tap(Find("Banner")));
  host.RunFrames(10);
  EXPECT_NE(Analytics().find("bannerads_click"), std::string::npos);

  AdCtrl::Instance()->HideBanner();
  host.RunFrames(1);
  EXPECT_FALSE(Near(Px(view.Capture(), 4, 4), cream));
}

}  // namespace
