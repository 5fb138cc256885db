// The audio offset: what a tapping session gives, and the calibration window tapped through.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/AudioClock.h"
#include "engine/core/BuildPaths.h"
#include "engine/host/OffscreenView.h"
#include "engine/io/Prefs.h"
#include "game/base/AudioOffset.h"
#include "game/songs/MusicCtrl.h"
#include "game/tables/RefLanguage.h"
#include "game/ui/UICalibrate.h"
#include "game/ui/UISetting.h"
#include "game/ui/UiTapper.h"
#include "game/ui/WindowMgr.h"
#include "tests/game/RunFixture.h"
#include "tests/support/SilentClip.h"

namespace {

std::vector<double> Beats(int n, double from = 1.0, double beat = 0.6) {
  std::vector<double> b;
  for (int k = 0; k < n; ++k) b.push_back(from + k * beat);
  return b;
}

TEST(AudioOffsetFit, TheMedianOfTheTapsNearestEachClick) {
  const std::vector<double> clicks = Beats(16);
  auto series = [&](std::initializer_list<double> diffs, int from = 4) {
    std::vector<double> taps;
    int k = from;
    for (double d : diffs) taps.push_back(clicks[size_t(k++)] + d);
    return taps;
  };
  std::vector<double> noisy = series({0.031, 0.012, 0.024, 0.009, 0.027, 0.018, 0.035, 0.015, 0.022, 0.020, 0.011});
  noisy.push_back(clicks[3] + 0.26);   // a stray tap long after a click
  noisy.push_back(clicks[6] + 0.150);  // a doubled tap: the nearer one counts
  noisy.push_back(clicks[15] - 0.24);  // a panicked early one
  struct Case {
    const char* name;
    std::vector<double> taps;
    bool ok;
    int ms;
  } cases[] = {
      {"steady early", series({-.03, -.03, -.03, -.03, -.03, -.03, -.03, -.03, -.03, -.03, -.03, -.03}), true, -30},
      {"late with jitter", series({.045, .050, .040, .047, .043, .045, .052, .038, .045, .049, .041, .045}), true, 45},
      {"noisy with outliers", noisy, true, 20},
      {"too few taps", series({.02, .02, .02, .02, .02}), false, 0},
      {"erratic", series({-.25, .12, .27, -.08, .2, -.18, .05, .29, -.22, .15, -.12, .24}), false, 0},
      // Half a beat late is still an offset (a wireless speaker can be that slow).
      {"half a beat late", series({.27, .28, .26, .27, .29, .27, .28, .26, .27, .28, .27, .27}), true, 270},
      {"no taps", {}, false, 0},
  };
  for (const Case& c : cases) {
    AudioOffset::Fit fit = AudioOffset::FitTaps(clicks, c.taps, 0.3, 8);
    EXPECT_EQ(fit.ok, c.ok) << c.name << " used " << fit.used;
    if (c.ok) {
      EXPECT_EQ(fit.ms, c.ms) << c.name;
    }
  }
}

class CalibrateTest : public testsupport::RunTest {
 protected:
  static UICalibrate* window() { return UICalibrate::Instance(); }
  void TearDown() override {
    view.Close();
    engine::AudioClock::SetOffset(0);
    RunTest::TearDown();
  }
  engine::OffscreenView view;
};

TEST_F(CalibrateTest, TappingAlongSetsTheOffsetAndDoneGivesTheMusicBack) {
  engine::AudioSource* out = MusicCtrl::Instance()->musicSoure.get();
  ASSERT_NE(out, nullptr);
  auto menu = testsupport::SilentClip(30);
  out->SetClip(menu);
  out->SetLoop(true);
  out->Play();
  host.RunFrames(30);

  PointerPort port{[this](engine::Vec2 p) { host.pointer().Press(p); },
                   [this](engine::Vec2 p) { host.pointer().MoveTo(p); }, [this] { host.pointer().Release(); },
                   [this] { return host.pointer().pressed(); }, [this] { return host.pointer().position(); }};
  UiTapper tapper(port);
  bool tapping = false;
  const double late = 0.040;
  int next = 4;
  host.EveryFrame([&] {
    tapper.Step();
    // A player who hears every click 40 ms after the device says it played: they tap on the
    // frame that first reaches 40 ms past a click, from the fifth click on.
    const engine::AudioClockFrame& f = engine::AudioClock::frame();
    if (!tapping || !f.playing || tapper.busy() || next >= UICalibrate::kClicks) return;
    const double coming = f.heard + 1.0 / 60;  // the heard time of the frame about to run
    if (coming >= UICalibrate::ClickTime(next) + late) {
      ASSERT_TRUE(tapper.Tap(window()->transform()->Find("calib/pad")->gameObject()));
      ++next;
    }
  });
  // From the song list's gear to the settings window's audio offset row.
  ASSERT_TRUE(host.RunUntil([] { return WindowMgr::Instance().IsOpen("UIMain"); }, 60));
  host.RunFrames(30);
  BaseWindow* songList = WindowMgr::Instance().GetWindow("UIMain");
  ASSERT_TRUE(tapper.Tap(songList->transform()->Find("song/setting")->gameObject()));
  ASSERT_TRUE(host.RunUntil([] { return WindowMgr::Instance().IsOpen("UISetting"); }, 30));
  UISetting* setting = UISetting::Instance();
  ASSERT_TRUE(setting && setting->offsetTxt);
  host.RunFrames(20);
  EXPECT_EQ(setting->offsetTxt->text, "+0 ms");
  ASSERT_TRUE(tapper.Tap(setting->transform()->Find("setting/layout/offset")->gameObject()));
  ASSERT_TRUE(host.RunUntil([] { return WindowMgr::Instance().IsOpen("UICalibrate"); }, 30));
  ASSERT_TRUE(window() && window()->hasOpen);
  ASSERT_TRUE(host.RunUntil([&] { return !tapper.busy(); }, 30));
  tapping = true;
  ASSERT_TRUE(host.RunUntil([&] { return window()->finished(); }, 60 * 20));
  std::string err;
  ASSERT_TRUE(view.Open(540, 960, &err)) << err;  // drawing only from here keeps the test quick
  host.RunFrames(1);
  engine::Pixels img = view.Capture();
  EXPECT_TRUE(engine::WritePng(img, std::string(TILTRUN_BINARY_DIR) + "/calibrate_done.png", &err)) << err;
  // The green pad stands in the middle, 45 px above the screen's centre (rows count from the bottom).
  const uint8_t* pad = img.At(270 - 120, 480 + 45);
  EXPECT_GT(pad[1], 150);
  EXPECT_LT(pad[0], 150);
  EXPECT_EQ(window()->taps().size(), size_t(UICalibrate::kTapsWanted));
  ASSERT_TRUE(window()->fit().ok);
  EXPECT_NEAR(window()->fit().ms, 40, 9);
  EXPECT_EQ(engine::Prefs::GetInt(AudioOffset::kKey, 0), window()->fit().ms);
  EXPECT_DOUBLE_EQ(engine::AudioClock::offset(), window()->fit().ms / 1000.0);
  EXPECT_EQ(setting->offsetTxt->text, "+" + std::to_string(window()->fit().ms) + " ms");

  const std::string saved = std::to_string(window()->fit().ms);
  auto label = [](const char* path) {
    return window()->transform()->Find(path)->gameObject()->GetComponent<engine::Text>();
  };
  EXPECT_EQ(label("calib/result")->text, "Audio offset: +" + saved + " ms");
  EXPECT_EQ(label("calib/status")->text, "Saved. Done, or Again to retry");
  // The lines under the pad speak the player's language, as the rest of the window does.
  RefLanguage::SetCurLang(SystemLanguage::ChineseSimplified);
  tapping = false;
  host.RunFrames(6);
  ASSERT_TRUE(tapper.Tap(window()->transform()->Find("calib/again")->gameObject()));
  ASSERT_TRUE(host.RunUntil([&] { return !tapper.busy(); }, 30));
  EXPECT_EQ(label("calib/status")->text, "每响一下点一下：0 / 12");
  EXPECT_EQ(label("calib/result")->text, "当前音频延迟：+" + saved + " 毫秒");
  RefLanguage::SetCurLang(SystemLanguage::English);

  host.RunFrames(6);
  ASSERT_TRUE(tapper.Tap(window()->transform()->Find("calib/close")->gameObject()));
  ASSERT_TRUE(host.RunUntil([] { return !WindowMgr::Instance().IsOpen("UICalibrate"); }, 60));
  EXPECT_TRUE(WindowMgr::Instance().IsOpen("UISetting"));
  // The menu music is back, looping.
  EXPECT_EQ(out->clip(), menu);
  EXPECT_TRUE(out->loop());
  EXPECT_TRUE(out->isPlaying());
}

}  // namespace
