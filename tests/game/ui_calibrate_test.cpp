// The audio offset: what a tapping session gives, and the calibration window tapped through.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/AudioClock.h"
#include "engine/io/Prefs.h"
#include "game/core/AudioOffset.h"
#include "game/songs/MusicCtrl.h"
#include "game/ui/UICalibrate.h"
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
  void TearDown() override {
    engine::AudioClock::SetOffset(0);
    RunTest::TearDown();
  }
};

TEST_F(CalibrateTest, TappingAlongSetsTheOffsetAndDoneGivesTheMusicBack) {
  engine::AudioSource* out = MusicCtrl::Instance()->musicSoure.get();
  ASSERT_NE(out, nullptr);
  auto menu = testsupport::SilentClip(30);
  out->SetClip(menu);
  out->SetLoop(true);
  out->Play();
  host.RunFrames(30);

  WindowMgr::Instance().OpenWindow("UICalibrate");
  UICalibrate* window = UICalibrate::Instance();
  ASSERT_TRUE(window && window->hasOpen);
  PointerPort port{[this](engine::Vec2 p) { host.pointer().Press(p); },
                   [this](engine::Vec2 p) { host.pointer().MoveTo(p); }, [this] { host.pointer().Release(); },
                   [this] { return host.pointer().pressed(); }, [this] { return host.pointer().position(); }};
  UiTapper tapper(port);
  engine::GameObject* pad = window->transform()->Find("calib/pad")->gameObject();
  // A player who hears every click 40 ms after the device says it played: they tap on the frame
  // that first reaches 40 ms past a click, from the fifth click on.
  const double late = 0.040;
  int next = 4;
  host.EveryFrame([&] {
    tapper.Step();
    const engine::AudioClockFrame& f = engine::AudioClock::frame();
    if (!f.playing || tapper.busy() || next >= UICalibrate::kClicks) return;
    const double coming = f.heard + 1.0 / 60;  // the heard time of the frame about to run
    if (coming >= UICalibrate::ClickTime(next) + late) {
      ASSERT_TRUE(tapper.Tap(pad));
      ++next;
    }
  });
  ASSERT_TRUE(host.RunUntil([&] { return window->finished(); }, 60 * 20));
  EXPECT_EQ(window->taps().size(), size_t(UICalibrate::kTapsWanted));
  ASSERT_TRUE(window->fit().ok);
  EXPECT_NEAR(window->fit().ms, 40, 9);
  EXPECT_EQ(engine::Prefs::GetInt(AudioOffset::kKey, 0), window->fit().ms);
  EXPECT_DOUBLE_EQ(engine::AudioClock::offset(), window->fit().ms / 1000.0);

  host.RunFrames(6);
  ASSERT_TRUE(tapper.Tap(window->transform()->Find("calib/close")->gameObject()));
  ASSERT_TRUE(host.RunUntil([] { return !WindowMgr::Instance().IsOpen("UICalibrate"); }, 60));
  // The menu music is back, looping.
  EXPECT_EQ(out->clip(), menu);
  EXPECT_TRUE(out->loop());
  EXPECT_TRUE(out->isPlaying());
}

}  // namespace
