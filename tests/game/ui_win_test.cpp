// The result window: this run's stars from how far into the song it got, the stored grade
// raised only when beaten, two recommended songs, and its buttons tapped on screen.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/host/OffscreenView.h"
#include "game/data/DataMgr.h"
#include "game/songs/MusicCtrl.h"
#include "game/songs/TimeCtrl.h"
#include "game/tables/RefSong.h"
#include "game/ui/LangProxy.h"
#include "game/ui/SongInfo.h"
#include "game/ui/UIMain.h"
#include "game/ui/UIWin.h"
#include "game/ui/UiTapper.h"
#include "sdk/ads/AdMediation.h"
#include "tests/game/RunFixture.h"

namespace {

int ShownStars(engine::Transform* star) {
  int n = 0;
  for (engine::Transform* c : star->children()) n += c->gameObject()->activeSelf() ? 1 : 0;
  return n;
}

class WinTest : public testsupport::RunTest {
 protected:
  // A 100 s run of song `id` (unlocked in the packaged database), ended at `reached` seconds.
  void EndRunAt(int id, int storedStars, float reached) {
    UIMain* list = UIMain::Instance();
    ASSERT_NE(list, nullptr);
    SongData d = *DataMgr::Instance().GetSong(id);
    d.star = storedStars;
    ASSERT_TRUE(DataMgr::Instance().UpdateSong(d));
    list->curIndex = id;
    list->curSongData = d;
    // The first run loads the run scene; later ones place it again, as replay does.
    if (!player) {
      Start(100.0f, testsupport::EvenNotes(2.0f, 98.0f, 1.5f));
    } else {
      GameManager::Instance()->ResetGame();
      GameManager::Instance()->GameReady();
      host.RunFrames(1);
    }
    TimeCtrl::Instance()->curTimeMusic = reached;
    GameManager::Instance()->GameOver();
    host.RunFrames(30);  // the window fades in
    win = UIWin::Instance();
    std::string open;
    for (auto& n : WindowMgr::Instance().openList) open += n + " ";
    ASSERT_TRUE(win && win->hasOpen) << open << " phase " << static_cast<int>(phase());
  }
  int StoredStars(int id) { return DataMgr::Instance().GetSong(id)->star; }
  int ListItemStars(int id) { return ShownStars(UIMain::Instance()->songInfos.at(id)->star.get()); }
  UiTapper Tapper() {
    return UiTapper(PointerPort{[this](engine::Vec2 p) { host.pointer().Press(p); },
                                [this](engine::Vec2 p) { host.pointer().MoveTo(p); },
                                [this] { host.pointer().Release(); }, [this] { return host.pointer().pressed(); },
                                [this] { return host.pointer().position(); }});
  }
  UIWin* win = nullptr;
};

TEST_F(WinTest, StarsFollowTheShareOfTheSongReachedAndOnlyABetterGradeIsStored) {
  struct Case {
    int stored;
    float reached;
    int shown, storedAfter;
  };
  for (Case c : {Case{0, 29.0f, 0, 0}, Case{0, 30.0f, 1, 1}, Case{1, 60.0f, 2, 2}, Case{0, 89.9f, 2, 2},
                 Case{2, 90.0f, 3, 3}, Case{0, 100.0f, 3, 3}, Case{3, 70.0f, 2, 3}}) {
    SCOPED_TRACE(::testing::Message() << "stored " << c.stored << ", reached " << c.reached);
    EndRunAt(1, c.stored, c.reached);
    EXPECT_EQ(win->curStar, c.shown);
    EXPECT_EQ(ShownStars(win->star.get()), c.shown);
    EXPECT_EQ(StoredStars(1), c.storedAfter);
    EXPECT_EQ(UIMain::Instance()->curSongData->star, c.storedAfter);
    if (c.shown > c.stored) {
      EXPECT_EQ(ListItemStars(1), c.shown);
    }
    WindowMgr::Instance().CloseWindow<UIWin>();
    host.RunFrames(1);
  }
}

TEST_F(WinTest, EveryOpeningShowsExactlyTwoPlayableRecommendations) {
  for (int opening = 0; opening < 3; ++opening) {
    EndRunAt(1, 0, 50.0f);
    host.RunFrames(1);  // the old items go at the end of the frame
    ASSERT_EQ(win->songInfos.size(), 2u);
    engine::Transform* content = win->contentTrf.get();
    int items = 0;
    for (engine::Transform* c : content->children())
      if (c->gameObject()->activeSelf()) ++items;
    EXPECT_EQ(items, 2);
    for (auto& info : win->songInfos) {
      EXPECT_TRUE(TapPoint(info->playBtn->gameObject()).has_value());
      EXPECT_FALSE(info->GetSong().empty());
    }
    WindowMgr::Instance().CloseWindow<UIWin>();
    host.RunFrames(1);
  }
}

// A song's name stands on one line in the result window's items as in the song list's: a name
// broken in the middle of a word ("ClockworkHea" over "rt") reads as two words.
TEST_F(WinTest, EverySongNameFitsOnOneLineInTheRecommendedItems) {
  EndRunAt(1, 0, 50.0f);
  host.RunFrames(1);
  ASSERT_FALSE(win->songInfos.empty());
  ASSERT_FALSE(UIMain::Instance()->songInfos.empty());
  ASSERT_FALSE(RefSong::cacheMap.empty());
  std::vector<engine::Text*> labels{win->songInfos.front()->songTxt.get(),
                                    UIMain::Instance()->songInfos.begin()->second->songTxt.get()};
  for (engine::Text* label : labels) {
    ASSERT_NE(label, nullptr);
    const std::string before = label->text;
    const float width = label->rectTransform()->size().x;
    for (const auto& [id, song] : RefSong::cacheMap) {
      label->text = song->Name;
      EXPECT_LE(label->preferredSize().x, width) << song->Name << " in " << label->gameObject()->name;
    }
    label->text = before;
  }
}

// The result window asks for an interstitial when it is made, so one is ready after the run.
TEST_F(WinTest, MakingTheWindowPreloadsAnInterstitial) {
  host.RunFrames(120);
  EXPECT_FALSE(sdk::Ads().IsInterstitialReady());
  EndRunAt(1, 0, 50.0f);
  ASSERT_TRUE(host.RunUntil([] { return sdk::Ads().IsInterstitialReady(); }, 180));
}

TEST_F(WinTest, ReplayPlacesTheSameSongAgainWithoutDownloading) {
  EndRunAt(1, 0, 40.0f);
  // The result replaces the in-game display, whose bar and score would show through its title.
  EXPECT_TRUE(WindowMgr::Instance().IsOpen("UIWin"));
  EXPECT_FALSE(WindowMgr::Instance().IsOpen("UIIngame"));
  player->countLose = 1;
  UiTapper tap = Tapper();
  host.EveryFrame([&] { tap.Step(); });
  ASSERT_TRUE(tap.Tap(win->replayBtn->gameObject()));
  ASSERT_TRUE(host.RunUntil([this] { return phase() == GamePhase::Ready; }, 30));
  EXPECT_FALSE(WindowMgr::Instance().IsOpen("UIWin"));
  EXPECT_TRUE(WindowMgr::Instance().IsOpen("UIIngame"));
  EXPECT_EQ(player->countLose, 0);
  EXPECT_FLOAT_EQ(TimeCtrl::Instance()->curTimeMusic, 0.0f);
  EXPECT_EQ(GameManager::Instance()->_player.get(), player);  // the same run scene
}

// A recommended item starts its song through the song list: the result window closes (not the
// list) and the loading window opens for that song.
TEST_F(WinTest, ARecommendedSongStartsThroughTheSongList) {
  EndRunAt(1, 0, 40.0f);
  ASSERT_EQ(win->songInfos.size(), 2u);
  std::shared_ptr<SongInfo> pick = win->songInfos[1];
  // A locked one asks for a rewarded video first: let the advert network have one.
  ASSERT_TRUE(host.RunUntil([] { return sdk::Ads().IsRewardedVideoAvailable(); }, 180));
  UiTapper tap = Tapper();
  host.EveryFrame([&] { tap.Step(); });
  ASSERT_TRUE(tap.Tap(pick->playBtn->gameObject()));
  ASSERT_TRUE(host.RunUntil([] { return !WindowMgr::Instance().IsOpen("UIWin"); }, 30));
  EXPECT_TRUE(WindowMgr::Instance().IsOpen("UILoading"));
  EXPECT_FALSE(WindowMgr::Instance().IsOpen("UIMain"));
  if (pick->curSongData) {
    EXPECT_EQ(UIMain::Instance()->curIndex, pick->index);  // unlocked: its download started at once
  }
}

TEST_F(WinTest, HomeGoesBackToTheSongListAndTheMenuScene) {
  EndRunAt(1, 0, 40.0f);
  UiTapper tap = Tapper();
  host.EveryFrame([&] { tap.Step(); });
  ASSERT_TRUE(tap.Tap(win->homeBtn->gameObject()));
  ASSERT_TRUE(host.RunUntil([] { return WindowMgr::Instance().IsOpen("UIMain"); }, 30));
  host.RunFrames(2);
  EXPECT_FALSE(WindowMgr::Instance().IsOpen("UIWin"));
  EXPECT_FALSE(GameManager::HasInstance() && GameManager::Instance()->_player);
  EXPECT_EQ(phase(), GamePhase::None);
}

}  // namespace

namespace {

class WinShot : public WinTest {
 protected:
  void TearDown() override {
    view.Close();
    LangProxy::ChangeLanguage(SystemLanguage::English);
    WinTest::TearDown();
  }
  engine::OffscreenView view;
};

TEST_F(WinShot, ThreeStarsAndTwoRecommendedSongsInEnglishAndChinese) {
  std::string err;
  ASSERT_TRUE(view.Open(540, 960, &err)) << err;
  EndRunAt(1, 0, 100.0f);
  host.RunFrames(2);
  engine::Pixels en = view.Capture();
  EXPECT_TRUE(engine::WritePng(en, std::string(TILTRUN_BINARY_DIR) + "/result_en.png", &err)) << err;
  LangProxy::ChangeLanguage(SystemLanguage::ChineseSimplified);
  host.RunFrames(2);
  engine::Pixels zh = view.Capture();
  EXPECT_TRUE(engine::WritePng(zh, std::string(TILTRUN_BINARY_DIR) + "/result_zh.png", &err)) << err;

  // Rows count from the bottom; the window is centred, half a pixel per reference unit.
  for (const engine::Pixels* img : {&en, &zh}) {
    // Three gold stars 250 units above the middle (the middle one 30 higher), 240 apart.
    for (int i = 0; i < 3; ++i) {
      const uint8_t* p = img->At(270 + (i - 1) * 120, 480 + 250 + (i == 1 ? 15 : 0) - 20);
      EXPECT_TRUE(p[0] > 200 && p[1] > 130 && p[2] < 90)
          << "star " << i + 1 << ": " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
    }
    // Two recommended items, each with its red-centred disc at the left.
    for (int y : {480 - 100, 480 - 239}) {
      const uint8_t* p = img->At(270 - 172 + 12, y);
      EXPECT_TRUE(p[0] > 170 && p[1] < 130) << "disc at row " << y << ": " << int(p[0]) << "," << int(p[1]);
    }
  }
  ASSERT_EQ(win->songInfos.size(), 2u);
  // The labels changed language on screen; the song's own name did not.
  auto differing = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += std::memcmp(en.At(x, y), zh.At(x, y), 3) != 0;
    return n;
  };
  EXPECT_GT(differing(170, 480 + 375, 370, 480 + 420), 200);  // "Result"
  EXPECT_GT(differing(60, 480 - 420, 250, 480 - 350), 200);   // "Replay"
  EXPECT_EQ(differing(150, 480 + 320, 390, 480 + 370), 0);    // the song's name
}

TEST(StarsTest, StarsFromProgress) {
  EXPECT_EQ(StarsFor(29, 100), 0);
  EXPECT_EQ(StarsFor(30, 100), 1);
  EXPECT_EQ(StarsFor(60, 100), 2);
  EXPECT_EQ(StarsFor(90, 100), 3);
  EXPECT_EQ(StarsFor(100.02f, 100), 3);
  EXPECT_EQ(StarsFor(5, 0), 0);
}

}  // namespace
