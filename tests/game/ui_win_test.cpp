// The result window: this run's stars from how far into the song it got, the stored grade
// raised only when beaten, two recommended songs, and its buttons tapped on screen.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "engine/core/BuildPaths.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/host/OffscreenView.h"
#include "game/data/DataMgr.h"
#include "game/run/PathFollower.h"
#include "game/songs/MusicCtrl.h"
#include "game/songs/TimeCtrl.h"
#include "game/tables/RefSong.h"
#include "game/ui/LangProxy.h"
#include "game/ui/SongInfo.h"
#include "game/ui/SongRecommend.h"
#include "game/ui/Stars.h"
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
  // A 100 s run of song `id` (unlocked in the packaged database), ended at `reached` seconds,
  // with the song's stored grade (and best score, when given) set first.
  void EndRunAt(int id, int storedStars, float reached, std::optional<int> storedScore = std::nullopt) {
    UIMain* list = UIMain::Instance();
    ASSERT_NE(list, nullptr);
    SongData d = *DataMgr::Instance().GetSong(id);
    d.star = storedStars;
    if (storedScore) d.score = *storedScore;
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
    while (player->runScore.total() < scoreToEndWith) player->runScore.PassObstacle();
    if (beforeGameOver) beforeGameOver();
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
  int scoreToEndWith = 0;  // the run scores this much before it ends (10 a pass, streak and all)
  std::function<void()> beforeGameOver;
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

// Which songs are recommended: two different ones, never the one just played while the table
// has two others, unlocked unfinished songs first, then locked ones, then three-starred ones.
TEST(SongRecommendTest, TwoDifferentSongsNotTheOnePlayedFromTheBestGroupThatHasThem) {
  struct Case {
    const char* what;
    std::vector<RecommendCandidate> songs;  // id, unlocked, stars
    int played;
    std::set<int> allowed;  // every pick comes from here
    bool distinct;
  };
  const std::vector<Case> cases = {
      {"one song: that song twice", {{1, true, 0}}, 1, {1}, false},
      {"two songs: the other and the one played", {{1, true, 0}, {2, false, 0}}, 1, {1, 2}, true},
      {"unfinished unlocked songs first",
       {{1, true, 1}, {2, true, 0}, {3, true, 2}, {4, false, 0}, {5, true, 3}},
       1,
       {2, 3},
       true},
      {"then locked ones",
       {{1, true, 1}, {2, true, 3}, {3, false, 0}, {4, false, 0}, {5, true, 1}},
       1,
       {3, 4, 5},
       true},
      {"three stars last", {{1, true, 3}, {2, true, 3}, {3, true, 3}}, 1, {2, 3}, true},
      {"the played song is never one of three", {{1, true, 0}, {2, true, 0}, {3, true, 0}}, 2, {1, 3}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::mt19937 rng(7);
    std::set<int> seen;
    for (int draw = 0; draw < 200; ++draw) {
      std::vector<int> picks = PickRecommendations(
          c.songs, c.played, [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); });
      ASSERT_EQ(picks.size(), 2u);
      EXPECT_EQ(picks[0] != picks[1], c.distinct);
      for (int id : picks) {
        EXPECT_TRUE(c.allowed.count(id)) << id;
        seen.insert(id);
      }
    }
    EXPECT_EQ(seen, c.allowed);  // drawn at random: every allowed song comes up
  }
  EXPECT_TRUE(PickRecommendations({}, 1, [](int) { return 0; }).empty());
}

TEST_F(WinTest, EveryOpeningShowsExactlyTwoPlayableRecommendations) {
  for (int opening = 0; opening < 3; ++opening) {
    EndRunAt(1, 0, 50.0f);
    host.RunFrames(1);  // the old items go at the end of the frame
    ASSERT_EQ(win->songInfos.size(), 2u);
    // Two different songs, neither the one just played.
    EXPECT_NE(win->songInfos[0]->index, win->songInfos[1]->index);
    for (auto& info : win->songInfos) EXPECT_NE(info->index, 1);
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

// Any song can be recommended, the last of the table too: over many openings after runs of song 1,
// every other song of the table comes up.
TEST_F(WinTest, EverySongOfTheTableCanBeRecommended) {
  engine::Random::InitState(11);
  std::set<int> seen;
  for (int opening = 0; opening < 60; ++opening) {
    EndRunAt(1, 0, 50.0f);
    for (auto& info : win->songInfos) seen.insert(info->index);
    WindowMgr::Instance().CloseWindow<UIWin>();
    host.RunFrames(1);
  }
  for (const auto& [key, row] : RefSong::cacheMap) {
    if (row && row->Index != 1) {
      EXPECT_TRUE(seen.count(row->Index)) << "song " << row->Index << " never recommended";
    }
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

// The stored best score and the stored grade are each raised only by a better one, and never
// lowered; the window shows the run's score, the share of the song and the best, or "New best!".
TEST_F(WinTest, TheBestScoreAndTheBestGradeAreStoredEachOnItsOwnAndNeverLowered) {
  struct Case {
    int storedScore, storedStar;
    int passes;     // the run scores 10 a pass
    float reached;  // seconds of the 100 s song
    int scoreAfter, starAfter;
    bool newBest;
    const char* percent;
  };
  const Case cases[] = {
      {0, 0, 5, 20.0f, 50, 0, true, "20% of the song"},        // a first score, no star yet
      {100, 3, 5, 100.0f, 100, 3, false, "100% of the song"},  // worse on both: nothing lowered
      {100, 1, 3, 95.0f, 100, 3, false, "95% of the song"},    // a better grade, a worse score
      {30, 3, 8, 10.0f, 80, 3, true, "10% of the song"},       // a better score, a worse grade
      {80, 2, 8, 61.0f, 80, 2, false, "61% of the song"},      // equal score: not a new best
      {0, 0, 0, 29.9f, 0, 0, false, "29% of the song"},        // nothing at all
  };
  const int id = 1;
  int itemShows = 0;  // the list's item only ever raises what it shows
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.storedScore << "/" << c.storedStar << " then " << c.passes * 10 << " at "
                                      << c.reached);
    scoreToEndWith = c.passes * 10;  // fewer than 10 passes: 10 points each
    EndRunAt(id, c.storedStar, c.reached, c.storedScore);
    UIMain* list = UIMain::Instance();
    std::optional<SongData> stored = DataMgr::Instance().GetSong(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->score, c.scoreAfter);
    EXPECT_EQ(stored->star, c.starAfter);
    EXPECT_EQ(win->score->text, std::to_string(c.passes * 10));
    EXPECT_EQ(win->percentTxt->text, c.percent);
    EXPECT_EQ(win->newBest->activeSelf(), c.newBest);
    EXPECT_EQ(win->bestTxt->gameObject()->activeSelf(), !c.newBest);
    if (!c.newBest) {
      EXPECT_EQ(win->bestTxt->text, "Best: " + std::to_string(c.scoreAfter));
    }
    // The song list's item shows the best it has been given.
    if (c.scoreAfter > c.storedScore || c.starAfter > c.storedStar) itemShows = std::max(itemShows, c.scoreAfter);
    if (itemShows > 0) {
      EXPECT_EQ(list->songInfos.at(id)->score->text, std::to_string(itemShows));
    }
    WindowMgr::Instance().CloseWindow<UIWin>();
    host.RunFrames(1);
  }
}

// A grade that cannot be stored (here another game holds the database locked) is not shown as
// stored: the notice says so, the list keeps what is stored; once the lock goes the grade is
// stored, the notice goes and the list shows it. One error line for it all.
TEST_F(WinTest, AGradeThatCannotBeStoredYetIsSaidSoUntilItIs) {
  EndRunAt(1, 0, 10.0f);
  EXPECT_FALSE(win->saveNotice->activeSelf());
  WindowMgr::Instance().CloseWindow("UIWin");
  host.RunFrames(1);
  DataMgr::SetRetryDelays(0.02, 0.05);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(DataMgr::Instance().songDb->databasePath().c_str(), &other), SQLITE_OK);
  beforeGameOver = [&] {
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_busy_timeout(DataMgr::Instance().songDb->db_connection, 10);
  };
  engine::LogCapture logs;
  EndRunAt(1, 0, 100.0f);
  EXPECT_TRUE(win->saveNotice->activeSelf());
  EXPECT_TRUE(DataMgr::Instance().IsPending(1));
  EXPECT_EQ(ListItemStars(1), 0) << "the list shows what is stored";
  host.RunFrames(30);
  EXPECT_TRUE(win->saveNotice->activeSelf());
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  for (int i = 0; i < 100 && win->saveNotice->activeSelf(); ++i) {
    host.RunFrames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(win->saveNotice->activeSelf());
  EXPECT_EQ(StoredStars(1), 3);
  EXPECT_EQ(ListItemStars(1), 3);
  EXPECT_EQ(logs.Count("could not be stored"), 1);
  EXPECT_TRUE(logs.Contains(engine::LogLevel::Info, "is stored now"));
  DataMgr::SetRetryDelays(0.5, 30);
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
  SongData d = *DataMgr::Instance().GetSong(1);
  d.score = 0;
  ASSERT_TRUE(DataMgr::Instance().UpdateSong(d));
  scoreToEndWith = 1240;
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
    // The score in white under the stars; "New best!" in gold right of the share of the song.
    int white = 0, gold = 0;
    for (int y = 480 + 165 - 25; y < 480 + 165 + 25; ++y)
      for (int x = 270 - 60; x < 270 + 60; ++x) {
        const uint8_t* p = img->At(x, y);
        white += p[0] > 230 && p[1] > 230 && p[2] > 230;
      }
    for (int y = 480 + 136 - 15; y < 480 + 136 + 15; ++y)
      for (int x = 270 + 105 - 90; x < 270 + 105 + 90; ++x) {
        const uint8_t* p = img->At(x, y);
        gold += p[0] > 220 && p[1] > 170 && p[1] < 230 && p[2] < 110;
      }
    EXPECT_GT(white, 300) << "score digits";
    EXPECT_GT(gold, 150) << "New best!";
    // Two recommended items, each with its disc at the left, the song's little world on its label.
    for (int y : {480 - 100, 480 - 239}) {
      std::set<int> colours;
      for (int dy = -14; dy <= 14; dy += 2)
        for (int dx = -14; dx <= 14; dx += 2) {
          const uint8_t* p = img->At(270 - 172 + dx, y + dy);
          colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
        }
      EXPECT_GT(colours.size(), 40u) << "the label of the disc at row " << y;
    }
  }
  ASSERT_EQ(win->songInfos.size(), 2u);
  EXPECT_EQ(win->score->text, std::to_string(win->runScore));
  EXPECT_GE(win->runScore, 1240);
  EXPECT_TRUE(win->isNewBest);
  EXPECT_EQ(win->percentTxt->text, "完成歌曲 100%");  // the window's own labels follow the language too
  // The labels changed language on screen, the song's title with them.
  auto differing = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += std::memcmp(en.At(x, y), zh.At(x, y), 3) != 0;
    return n;
  };
  EXPECT_GT(differing(170, 480 + 375, 370, 480 + 420), 200);  // "Result"
  EXPECT_GT(differing(60, 480 - 420, 250, 480 - 350), 200);   // "Replay"
  EXPECT_GT(differing(150, 480 + 320, 390, 480 + 370), 200);  // "Neon Drift", "霓虹漂移"
}

TEST(StarsTest, StarsFromProgress) {
  // Each grade from its threshold (30, 60, 90 % of the song) up to just below the next.
  struct Case {
    float time, length;
    int stars;
  } cases[] = {{0, 100, 0},     {29.9f, 100, 0}, {30, 100, 1},      {59.9f, 100, 1}, {60, 100, 2},
               {89.9f, 100, 2}, {90, 100, 3},    {100.02f, 100, 3}, {5, 0, 0},       {107.9f, 180, 1}};
  for (const Case& c : cases) EXPECT_EQ(StarsFor(c.time, c.length), c.stars) << c.time << " of " << c.length;
}

}  // namespace

namespace {

// The notice of a grade not stored yet, in both languages: orange, on one line under the score.
TEST_F(WinShot, TheNoticeOfAGradeNotStoredYet) {
  std::string err;
  ASSERT_TRUE(view.Open(540, 960, &err)) << err;
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(DataMgr::Instance().songDb->databasePath().c_str(), &other), SQLITE_OK);
  beforeGameOver = [&] {
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_busy_timeout(DataMgr::Instance().songDb->db_connection, 10);
  };
  scoreToEndWith = 300;
  EndRunAt(1, 0, 100.0f);
  host.RunFrames(2);
  for (SystemLanguage lang : {SystemLanguage::English, SystemLanguage::ChineseSimplified}) {
    LangProxy::ChangeLanguage(lang);
    host.RunFrames(2);
    engine::Pixels img = view.Capture();
    const char* name = lang == SystemLanguage::English ? "/result_unsaved_en.png" : "/result_unsaved_zh.png";
    EXPECT_TRUE(engine::WritePng(img, std::string(TILTRUN_BINARY_DIR) + name, &err)) << err;
    // Orange text on one line above the buttons, 652 units below the middle.
    int orange = 0, left = 540, right = 0;
    for (int y = 480 - 326 - 14; y < 480 - 326 + 14; ++y)
      for (int x = 0; x < 540; ++x) {
        const uint8_t* p = img.At(x, y);
        if (p[0] > 200 && p[1] > 110 && p[1] < 190 && p[2] < 120) {
          ++orange;
          left = std::min(left, x);
          right = std::max(right, x);
        }
      }
    EXPECT_GT(orange, 150) << name;
    EXPECT_LT(right - left, 470) << name << ": inside the window";
  }
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);
}

}  // namespace
