// The windows as drawn through the GL renderer on the offscreen driver at 540 x 960, checked at
// known pixels. Each test leaves its picture in the build folder (build/ui_*.png) to look at.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/BuildPaths.h"
#include "engine/host/OffscreenView.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "game/songs/TimeCtrl.h"
#include "game/tables/RefLanguage.h"
#include "game/ui/LangProxy.h"
#include "game/ui/UIIngame.h"
#include "game/ui/UILoading.h"
#include "game/ui/UIMain.h"
#include "game/ui/UIPopup.h"
#include "game/ui/UIRootTwoD.h"
#include "game/ui/UISetting.h"
#include "game/ui/UiTapper.h"
#include "game/ui/WindowMgr.h"
#include "tests/game/RunFixture.h"
#include "tests/support/GameFixture.h"

using namespace engine;

namespace {

struct Rgb {
  int r, g, b;
};

class UiShotTest : public testsupport::RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    std::string err;
    ASSERT_TRUE(view.Open(540, 960, &err)) << err;
  }
  void TearDown() override {
    view.Close();
    if (RefLanguage::CurLang() != SystemLanguage::English) RefLanguage::SetCurLang(SystemLanguage::English);
    RunTest::TearDown();
  }
  Pixels Shot(const std::string& name) {
    host.RunFrames(1);
    std::string err;
    EXPECT_TRUE(view.SaveScreenshot(std::string(TILTRUN_BINARY_DIR) + "/ui_" + name + ".png", &err)) << err;
    return view.Capture();
  }
  // The middle of a control on screen.
  static Vec2 Mid(BaseWindow* w, const char* path) {
    auto* rt = w->transform()->Find(path)->gameObject()->GetComponent<RectTransform>();
    Vec2 c[4];
    rt->GetWorldCorners(c);
    return (c[0] + c[2]) * 0.5f;
  }
  static Vec4 Box(BaseWindow* w, const char* path) {
    auto* rt = w->transform()->Find(path)->gameObject()->GetComponent<RectTransform>();
    Vec2 c[4];
    rt->GetWorldCorners(c);
    return {c[0].x, c[0].y, c[2].x, c[2].y};
  }
  // Pixels in a box (screen coordinates from the bottom left) that pass `test`.
  static int Count(const Pixels& img, Vec4 box, const std::function<bool(const uint8_t*)>& test) {
    int n = 0;
    for (int y = std::max(0, int(box.y)); y < std::min(img.height, int(box.w)); ++y)
      for (int x = std::max(0, int(box.x)); x < std::min(img.width, int(box.z)); ++x)
        if (test(img.At(x, y))) ++n;
    return n;
  }
  static bool Near(const uint8_t* p, Rgb c, int tol = 40) {
    return std::abs(p[0] - c.r) <= tol && std::abs(p[1] - c.g) <= tol && std::abs(p[2] - c.b) <= tol;
  }
  static bool White(const uint8_t* p) { return p[0] > 225 && p[1] > 225 && p[2] > 225; }
  static bool Greenish(const uint8_t* p) { return p[1] > p[0] + 60 && p[1] > p[2] + 40; }
  static bool Reddish(const uint8_t* p) { return p[0] > 200 && p[1] < 90 && p[2] < 90; }
  void ExpectSongList(const Pixels& img) {
    UIMain* m = UIMain::Instance();
    // Backdrop: deep violet at the top.
    EXPECT_TRUE(Near(img.At(270, 950), {0x1B, 0x12, 0x40}, 30));
    // The play button of song 1 is green; a locked song's button is grey.
    Vec2 play = Mid(m, "song/lst/view/content/song1/playBtn");
    EXPECT_TRUE(Greenish(img.At(int(play.x) - 20, int(play.y) + 25)));
    Vec2 locked = Mid(m, "song/lst/view/content/song3/playBtn");
    const uint8_t* g = img.At(int(locked.x) - 25, int(locked.y) + 25);
    EXPECT_TRUE(std::abs(g[0] - g[2]) < 40 && g[0] > 100 && g[0] < 220) << int(g[0]) << "," << int(g[1]);
    // A cream card behind each song.
    Vec4 card = Box(m, "song/lst/view/content/song2/bg");
    EXPECT_TRUE(Near(img.At(int(card.x + card.z) / 2, int(card.y + card.w) / 2 + 20), {255, 248, 239}, 20));
    // The dancing figure stands above the list: its orange shirt.
    EXPECT_GT(Count(img, {180, 500, 360, 900}, [](const uint8_t* p) { return Near(p, {250, 92, 56}, 60); }), 300);
  }
  OffscreenView view;
};

TEST_F(UiShotTest, TheSongListOnAFreshStartInEnglishAndInChinese) {
  host.RunFrames(30);
  Pixels en = Shot("songlist_en");
  ExpectSongList(en);
  Vec4 title = Box(UIMain::Instance(), "song/title");
  int whiteEn = Count(en, title, White);
  EXPECT_GT(whiteEn, 400);

  LangProxy::ChangeLanguage(SystemLanguage::ChineseSimplified);
  Pixels zh = Shot("songlist_zh");
  ExpectSongList(zh);
  int whiteZh = Count(zh, title, White);
  EXPECT_GT(whiteZh, 400);
  // Another title: the white pixels moved.
  int differ = 0;
  for (int y = int(title.y); y < int(title.w); ++y)
    for (int x = int(title.x); x < int(title.z); ++x) differ += White(en.At(x, y)) != White(zh.At(x, y));
  EXPECT_GT(differ, 300);
}

TEST_F(UiShotTest, TheLoadingWindow) {
  host.RunFrames(30);
  // As a tap on a song does: the loading window opens, the song list closes.
  WindowMgr::Instance().OpenWindow<UILoading>();
  WindowMgr::Instance().CloseWindow<UIMain>();
  host.RunFrames(50);
  Pixels img = Shot("loading");
  UILoading* w = UILoading::Instance();
  // The disc in the middle (dark grooves), the label below it in white.
  Vec2 disc = Mid(w, "loading/disc");
  EXPECT_TRUE(Near(img.At(int(disc.x) + 60, int(disc.y) + 10), {0x16, 0x13, 0x1E}, 40));
  EXPECT_GT(Count(img, Box(w, "loading/loadingTxt"), White), 300);
  // It covers the song list: no card shows through.
  EXPECT_EQ(Count(img, {0, 0, 540, 960}, [](const uint8_t* p) { return Near(p, {255, 248, 239}, 6); }), 0);
  // Nothing under the label until a song of the player's own is analysed, then how far it is.
  EXPECT_LT(Count(img, Box(w, "loading/progressTxt"), White), 10);
  w->ShowProgress(42);
  host.RunFrames(2);
  Pixels analysing = Shot("loading_analysing");
  EXPECT_GT(Count(analysing, Box(w, "loading/progressTxt"), White), 300);
}

TEST_F(UiShotTest, TheInGameDisplayOverTheRunWithTheBarPartFilled) {
  Start(20.0f, testsupport::EvenNotes(2.0f, 18.0f, 1.5f));
  RunBot bot(host.pointer(), BotMode::pass);
  Tap();
  host.EveryFrame([&] { bot.Step(); });
  ASSERT_TRUE(host.RunUntil([] { return TimeCtrl::Instance()->curTimeMusic >= 8.0f; }, 60 * 20));
  Pixels img = Shot("ingame");
  UIIngame* hud = UIIngame::Instance();
  float p = hud->barValue;
  EXPECT_GT(p, 0.35f);
  EXPECT_LT(p, 0.5f);
  Vec4 bar = Box(hud, "ingame/progressBg/fill");
  int y = int((bar.y + bar.w) / 2);
  // Gold up to the head, the dark track after it.
  Rgb gold{255, 212, 64};
  EXPECT_TRUE(Near(img.At(int(bar.x + (bar.z - bar.x) * p * 0.5f), y), gold, 50));
  EXPECT_FALSE(Near(img.At(int(bar.x + (bar.z - bar.x) * (p + 1) * 0.5f + 10), y), gold, 50));
  // The run is drawn under the display (not the menu backdrop), and the tutorial is gone.
  EXPECT_FALSE(Near(img.At(270, 950), {0x1B, 0x12, 0x40}, 30));
  EXPECT_FALSE(hud->tut->activeSelf());
}

TEST_F(UiShotTest, TheSettingsWindowWithMusicSwitchedOff) {
  host.RunFrames(30);
  UiTapper tapper(PointerPort{[this](Vec2 v) { host.pointer().Press(v); }, [this](Vec2 v) { host.pointer().MoveTo(v); },
                              [this] { host.pointer().Release(); }, [this] { return host.pointer().pressed(); },
                              [this] { return host.pointer().position(); }});
  host.EveryFrame([&] { tapper.Step(); });
  auto tap = [&](BaseWindow* w, const char* path) {
    ASSERT_TRUE(tapper.Tap(FindActive(w->gameObject(), path))) << path;
    host.RunFrames(30);
  };
  ASSERT_TRUE(tapper.Tap(FindActive(UIMain::Instance()->gameObject(), "song/setting")));
  host.RunFrames(8);
  // Half way through its opening the panel is growing over a backdrop that fills the screen:
  // the screen itself does not zoom (no black corners).
  UISetting* s = UISetting::Instance();
  Pixels opening = Shot("settings_opening");
  const float panelScale = s->transform()->Find("setting")->localScale().x;
  EXPECT_GT(panelScale, 0.05f);
  EXPECT_LT(panelScale, 0.95f);
  EXPECT_EQ(s->transform()->localScale().x, 1.0f);
  for (auto [x, y] : {std::pair{2, 2}, {537, 2}, {2, 957}, {537, 957}}) {
    const uint8_t* p = opening.At(x, y);
    EXPECT_GT(p[0] + p[1] + p[2], 60) << x << "," << y;
  }
  host.RunFrames(30);
  tap(s, "setting/layout/music");
  Pixels img = Shot("settings");
  EXPECT_GT(Count(img, Box(s, "setting/layout/music/on"), Reddish), 60);
  EXPECT_EQ(Count(img, Box(s, "setting/layout/music/on"), Greenish), 0);
  EXPECT_GT(Count(img, Box(s, "setting/layout/sound/on"), Greenish), 60);
  EXPECT_GT(Count(img, Box(s, "setting/layout/vibrate/on"), Greenish), 60);
  // The music icon is the grey one; the sound icon stays green.
  Vec2 mi = Mid(s, "setting/layout/music/icn"), si = Mid(s, "setting/layout/sound/icn");
  const uint8_t* m = img.At(int(mi.x), int(mi.y) - 18);
  EXPECT_LT(std::abs(m[0] - m[2]), 40);
  EXPECT_TRUE(Greenish(img.At(int(si.x), int(si.y) - 18)));
}

TEST_F(UiShotTest, ThePopupDimsTheListAndTheCharacterStepsAway) {
  host.RunFrames(30);
  Pixels before = Shot("songlist_under_popup");
  UIMain* m = UIMain::Instance();
  Vec4 card = Box(m, "song/lst/view/content/song3/bg");
  Vec2 probe{(card.x + card.z) / 2 + 40, card.y + 10};  // the card itself, below its texts
  WindowMgr::Instance().OpenWindow<UIPopup>();
  host.RunFrames(30);
  Pixels img = Shot("popup");
  UIPopup* p = UIPopup::Instance();
  // The panel in cream, its button green, the list below it dimmed by the mask.
  Vec2 panel = Mid(p, "popup/panel/title");
  EXPECT_TRUE(Near(img.At(int(panel.x) + 180, int(panel.y)), {255, 248, 239}, 20));
  Vec2 ok = Mid(p, "popup/panel/close");
  EXPECT_TRUE(Greenish(img.At(int(ok.x) - 80, int(ok.y) - 10)));
  const uint8_t* lit = before.At(int(probe.x), int(probe.y));
  const uint8_t* dim = img.At(int(probe.x), int(probe.y));
  EXPECT_LT(dim[0] + dim[1] + dim[2], (lit[0] + lit[1] + lit[2]) / 2);
  EXPECT_EQ(Count(img, {180, 500, 360, 900}, [](const uint8_t* q) { return Near(q, {250, 92, 56}, 60); }), 0);
}

// From the first frame on the screen is whole: the splash covers everything until the list has
// faded in under it, and the first frame through which the list shows has every card's name
// standing out from its card, as at the end of the fades.
class FirstFrameTest : public testsupport::GameTest {};

TEST_F(FirstFrameTest, TheFirstFramesShowTheSplashOrTheSongNames) {
  OffscreenView view;
  std::string err;
  ASSERT_TRUE(view.Open(540, 960, &err)) << err;
  engine::HeadlessHost host;
  int frame = 0;
  for (; frame < 120; ++frame) {
    host.RunFrames(1);
    UIRootTwoD* root = UIRootTwoD::Instance();
    engine::GameObject* splash = root ? root->firstUI.get() : nullptr;
    auto* group = splash ? splash->GetComponent<CanvasGroup>() : nullptr;
    bool covering = splash && splash->activeInHierarchy() && (!group || group->alpha >= 1);
    if (frame == 0) {
      ASSERT_TRUE(covering || WindowMgr::Instance().IsOpen("UIMain")) << "the first frame is empty";
    }
    if (!covering && WindowMgr::Instance().IsOpen("UIMain")) break;
  }
  ASSERT_LT(frame, 120) << "the list never showed";
  ASSERT_TRUE(view.SaveScreenshot(std::string(TILTRUN_BINARY_DIR) + "/ui_songlist_first.png", &err)) << err;
  Pixels first = view.Capture();
  UIMain* m = UIMain::Instance();
  int names = 0;
  for (const auto& info : m->listOrder) {
    if (!info->go) continue;
    Vec2 c[4];
    info->songTxt->rectTransform()->GetWorldCorners(c);
    Vec2 b[4];
    info->go->transform()->Find("bg")->gameObject()->GetComponent<RectTransform>()->GetWorldCorners(b);
    if (c[0].y < 20 || b[0].y < 20) continue;  // below the list's bottom edge
    // The card's colour beside the name, and the name's darkest pixels.
    int card = first.At(int(b[2].x) - 12, int(b[2].y) - 12)[0];
    int ink = 0;
    for (int y = int(c[0].y); y < int(c[2].y); ++y)
      for (int x = int(c[0].x); x < int(c[2].x); ++x) ink += first.At(x, y)[0] + 8 < card;
    EXPECT_GT(ink, 40) << info->GetSong() << ": the name does not stand out from its card (" << card << ")";
    ++names;
  }
  EXPECT_GE(names, 3);
}

}  // namespace
