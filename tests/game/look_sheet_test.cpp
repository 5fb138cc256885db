// The game as a player sees it at 540 x 960, gathered into one contact sheet to look at
// (build/look_sheet.png): a run in each theme at its start, in the middle of the song, during the
// camera cut and at the finish, and the song list, the result (three stars and none) and the
// skin window in English and Chinese. Along the way, what can be judged at known pixels is: the
// windows' small texts stand out from what is behind them, and a result of no stars still shows
// its three empty stars.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/BuildPaths.h"
#include "engine/core/World.h"
#include "engine/host/OffscreenView.h"
#include "engine/render/Camera.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/data/DataMgr.h"
#include "game/run/GameConfig.h"
#include "game/run/Scenery.h"
#include "game/songs/TimeCtrl.h"
#include "game/tables/SongLook.h"
#include "game/ui/LangProxy.h"
#include "game/ui/UIIngame.h"
#include "game/ui/UIMain.h"
#include "game/ui/UISkin.h"
#include "game/ui/UIWin.h"
#include "game/ui/WindowMgr.h"
#include "tests/game/RunFixture.h"

using namespace engine;

namespace {

constexpr int kW = 540, kH = 960, kTile = 3;  // tiles at a third of the size

double Luminance(const uint8_t* p) {
  auto lin = [](uint8_t v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(p[0]) + 0.7152 * lin(p[1]) + 0.0722 * lin(p[2]);
}
double Contrast(const uint8_t* a, const uint8_t* b) {
  double x = Luminance(a), y = Luminance(b);
  if (x < y) std::swap(x, y);
  return (x + 0.05) / (y + 0.05);
}

class LookSheet : public testsupport::RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    std::string err;
    ASSERT_TRUE(view.Open(kW, kH, &err)) << err;
    view.SetDrawEveryFrame(false);
    host.EveryFrame([this] {
      if (bot) bot->Step();
    });
  }
  void TearDown() override {
    view.Close();
    Scenery::themeOverride.clear();
    if (RefLanguage::CurLang() != SystemLanguage::English) RefLanguage::SetCurLang(SystemLanguage::English);
    RunTest::TearDown();
  }
  Pixels Draw() {
    view.RenderNow();
    return view.Capture();
  }
  void Keep(const Pixels& img) { tiles.push_back(img); }
  // Every small label of the window (under 48 reference pixels, not outlined: those stand over
  // the run, not shown whole: scrolled out of its list) against what is drawn behind it, read at
  // its box's corners, its colour laid over that as drawn: at least 4.5 to 1.
  void ExpectSmallTextsReadable(BaseWindow* w, const Pixels& img, const char* what) {
    std::vector<Text*> labels;
    w->gameObject()->GetComponentsInChildren(labels);
    int checked = 0;
    for (Text* t : labels) {
      if (t->text.empty() || t->fontSize >= 48 || t->color.a < 0.3f || t->gameObject()->GetComponent<Outline>())
        continue;
      auto* rt = t->gameObject()->GetComponent<RectTransform>();
      Vec2 c[4];
      rt->GetWorldCorners(c);
      Vec4 box{c[0].x, c[0].y, c[2].x, c[2].y};
      bool whole = box.x >= 0 && box.y >= 0 && box.z <= kW && box.w <= kH;
      for (Transform* up = t->transform()->parent(); up && whole; up = up->parent()) {
        if (!up->gameObject()->GetComponent<RectMask2D>()) continue;
        Vec2 m[4];
        up->gameObject()->GetComponent<RectTransform>()->GetWorldCorners(m);
        whole = box.x >= m[0].x && box.y >= m[0].y && box.z <= m[2].x && box.w <= m[2].y;
      }
      if (!whole) continue;
      const int x0 = int(box.x + 2), x1 = int(box.z - 3), y0 = int(box.y + 2), y1 = int(box.w - 3);
      if (x1 <= x0 || y1 <= y0) continue;
      // The background: the corner with the median brightness (a glyph may touch one).
      std::vector<const uint8_t*> corners = {img.At(x0, y0), img.At(x1, y0), img.At(x0, y1), img.At(x1, y1)};
      std::sort(corners.begin(), corners.end(),
                [](const uint8_t* a, const uint8_t* b) { return Luminance(a) < Luminance(b); });
      const uint8_t* bg = corners[1];
      uint8_t ink[4] = {0, 0, 0, 255};
      for (int k = 0; k < 3; ++k)
        ink[k] = uint8_t(std::lround(t->color[k] * 255 * t->color.a + bg[k] * (1 - t->color.a)));
      EXPECT_GE(Contrast(ink, bg), 4.5) << what << ": \"" << t->text << "\" (" << t->gameObject()->name << ") on "
                                        << int(bg[0]) << "," << int(bg[1]) << "," << int(bg[2]);
      ++checked;
    }
    EXPECT_GT(checked, 0) << what;
  }
  // A run in `theme` of a 40 s song: the start, the middle, the camera cut and the finish.
  void RunTheme(const std::string& theme) {
    SCOPED_TRACE(theme);
    Scenery::themeOverride = theme;
    Start(40, testsupport::EvenNotes(1.0f, 39.0f, 0.8f));
    host.RunFrames(2);
    Pixels start = Draw();
    // The start texts stand on their dark panels, whatever the road and the theme put behind.
    for (const char* path : {"ingame/tut/tap", "ingame/tut/tip"}) {
      Vec2 c[4];
      UIIngame::Instance()->transform()->Find(path)->gameObject()->GetComponent<RectTransform>()->GetWorldCorners(c);
      const uint8_t white[4] = {255, 255, 255, 255};
      for (float fx : {0.2f, 0.5f, 0.8f}) {  // the panel spans the text, not its whole box
        const uint8_t* behind = start.At(int(c[0].x + (c[2].x - c[0].x) * fx), int(c[0].y + 3));
        EXPECT_GE(Contrast(white, behind), 4.5) << path;
      }
    }
    Keep(start);
    Tap();
    bot = std::make_unique<RunBot>(host.pointer(), BotMode::pass);
    Camera* cam = Camera::main();
    ASSERT_TRUE(host.RunUntil([cam] { return cam->transform()->parent() == nullptr; }, 60 * 15)) << "no camera cut";
    host.RunFrames(40);  // the camera has flown to its spot
    Pixels cut = Draw();
    ASSERT_TRUE(host.RunUntil([] { return TimeCtrl::Instance()->curTimeMusic >= 20.0f; }, 60 * 20));
    Keep(Draw());
    Keep(cut);
    ASSERT_TRUE(host.RunUntil([this] { return player->isFinish; }, 60 * 25));
    host.RunFrames(45);
    Keep(Draw());
    bot.reset();
    ASSERT_TRUE(host.RunUntil([] { return WindowMgr::Instance().IsOpen("UIWin"); }, 60 * 8));
  }
  OffscreenView view;
  std::unique_ptr<RunBot> bot;
  std::vector<Pixels> tiles;
};

TEST_F(LookSheet, EveryThemeAndTheWindowsInBothLanguages) {
  // The windows first: the song list in both languages.
  host.RunFrames(60);  // the splash has gone
  ASSERT_TRUE(WindowMgr::Instance().IsOpen("UIMain"));
  std::vector<Pixels> windows;
  for (SystemLanguage lang : {SystemLanguage::English, SystemLanguage::ChineseSimplified}) {
    LangProxy::ChangeLanguage(lang);
    WindowMgr::Instance().CloseWindow<UIMain>();
    WindowMgr::Instance().OpenWindow<UIMain>();  // titles follow the language when the list opens
    host.RunFrames(30);
    Pixels list = Draw();
    ExpectSmallTextsReadable(UIMain::Instance(), list, "song list");
    windows.push_back(list);
  }
  // The skin window, with a few stars earned.
  ASSERT_TRUE(DataMgr::Instance().RaiseBest(SongData(1, 900, 3, true, true)));
  for (SystemLanguage lang : {SystemLanguage::English, SystemLanguage::ChineseSimplified}) {
    LangProxy::ChangeLanguage(lang);
    WindowMgr::Instance().CloseWindow<UIMain>();
    WindowMgr::Instance().OpenWindow<UISkin>();
    host.RunFrames(30);
    Pixels skin = Draw();
    ExpectSmallTextsReadable(UISkin::Instance(), skin, "skins");
    windows.push_back(skin);
    WindowMgr::Instance().CloseWindow<UISkin>();
    WindowMgr::Instance().OpenWindow<UIMain>();
    host.RunFrames(20);
  }
  LangProxy::ChangeLanguage(SystemLanguage::English);

  // A run in each theme; the first one's result in English.
  UIMain* list = UIMain::Instance();
  for (size_t i = 0; i < SongThemes().size(); ++i) {
    list->curIndex = 1;
    list->curSongName = "NeonDrift";
    list->curSongData = DataMgr::Instance().GetSong(1);
    RunTheme(SongThemes()[i]);
    if (i == 0) {
      host.RunFrames(40);
      Pixels result = Draw();
      ExpectSmallTextsReadable(UIWin::Instance(), result, "result");
      windows.push_back(result);
    }
  }
  // A run that ends at once, in Chinese: no stars, and the three empty ones still show.
  LangProxy::ChangeLanguage(SystemLanguage::ChineseSimplified);
  Start(40, testsupport::EvenNotes(1.0f, 39.0f, 0.8f));
  Tap();
  host.RunFrames(10);
  player->Dead();
  player->Dead();
  ASSERT_TRUE(host.RunUntil([] { return WindowMgr::Instance().IsOpen("UIWin"); }, 60 * 8));
  host.RunFrames(40);
  Pixels none = Draw();
  UIWin* win = UIWin::Instance();
  EXPECT_EQ(win->curStar, 0);
  ExpectSmallTextsReadable(win, none, "result, no stars");
  for (int s = 1; s <= 3; ++s) {
    Transform* slot = win->transform()->Find("win/starBg/" + std::to_string(s));
    ASSERT_NE(slot, nullptr);
    Vec2 c[4];
    slot->gameObject()->GetComponent<RectTransform>()->GetWorldCorners(c);
    // The star's rim against the panel beside it: a graphic that reads (3 to 1 at least).
    double best = 0;
    const uint8_t* panel = none.At(int(c[0].x) - 4, int((c[0].y + c[2].y) / 2));
    for (int y = int(c[0].y); y < int(c[2].y); ++y)
      for (int x = int(c[0].x); x < int(c[2].x); ++x) best = std::max(best, Contrast(none.At(x, y), panel));
    EXPECT_GE(best, 3.0) << "empty star " << s;
  }
  windows.push_back(none);

  // The sheet: a row per theme (start, middle, camera cut, finish), then the windows.
  const int tw = kW / kTile, th = kH / kTile, cols = 6;
  const int themeRows = static_cast<int>(SongThemes().size());
  const int winRows = static_cast<int>((windows.size() + cols - 1) / cols);
  Pixels sheet{tw * cols, th * (themeRows + winRows),
               std::vector<uint8_t>(static_cast<size_t>(tw * cols) * th * (themeRows + winRows) * 4, 40)};
  auto paste = [&](const Pixels& img, int col, int row) {
    for (int y = 0; y < th; ++y)
      for (int x = 0; x < tw; ++x) {
        // A box filter over each tile's pixels, so thin lines and text stay legible.
        int sum[3] = {0, 0, 0};
        for (int dy = 0; dy < kTile; ++dy)
          for (int dx = 0; dx < kTile; ++dx) {
            const uint8_t* p = &img.rgba[(static_cast<size_t>(y * kTile + dy) * kW + x * kTile + dx) * 4];
            for (int k = 0; k < 3; ++k) sum[k] += p[k];
          }
        uint8_t* o = &sheet.rgba[(static_cast<size_t>(row * th + y) * sheet.width + col * tw + x) * 4];
        for (int k = 0; k < 3; ++k) o[k] = static_cast<uint8_t>(sum[k] / (kTile * kTile));
        o[3] = 255;
      }
  };
  ASSERT_EQ(tiles.size(), SongThemes().size() * 4);
  for (size_t i = 0; i < tiles.size(); ++i) paste(tiles[i], static_cast<int>(i % 4), static_cast<int>(i / 4));
  for (size_t i = 0; i < windows.size(); ++i)
    paste(windows[i], static_cast<int>(i % cols), themeRows + static_cast<int>(i / cols));
  std::string err;
  EXPECT_TRUE(WritePng(sheet, std::string(TILTRUN_BINARY_DIR) + "/look_sheet.png", &err)) << err;
}

}  // namespace
