// The song list played through its buttons: every tap is a press and a release of the scripted
// pointer at the control's place on screen. Songs come from a real HTTP server on 127.0.0.1; the
// game's resources are copied with a song table that links to it.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/host/HeadlessHost.h"
#include "engine/host/OffscreenView.h"
#include "engine/io/Prefs.h"
#include "engine/render/Screen.h"
#include "engine/ui/RectTransform.h"
#include "game/data/DataMgr.h"
#include "game/flow/GameManager.h"
#include "game/flow/GameStateCtrl.h"
#include "game/flow/Launch.h"
#include "game/songs/MusicCtrl.h"
#include "game/tables/RefLanguage.h"
#include "game/tables/RefSong.h"
#include "game/ui/UIIngame.h"
#include "game/ui/UILoading.h"
#include "game/ui/UIMain.h"
#include "game/ui/UIPopup.h"
#include "game/ui/UISetting.h"
#include "game/ui/UiTapper.h"
#include "game/ui/WindowMgr.h"
#include "sdk/ads/AdMediation.h"
#include "sdk/ads/LocalAdMediation.h"
#include "sdk/analytics/AnalyticsBackend.h"
#include "tests/game/songs_fixtures.h"
#include "tests/support/CatalogServers.h"
#include "tests/support/EngineFixture.h"

namespace fs = std::filesystem;
using engine::GameObject;

namespace {

struct Row {
  int index;
  std::string name;
  std::string route;  // a route of the test server, "dead" (nothing listens) or "" (no link)
};

// Songs 1 and 2 are unlocked in the packaged database; the others are locked. The table puts
// locked songs before and between them, so the list's order (unlocked first, then table order) shows.
const std::vector<Row> kSongs = {
    {3, "Gamma", "files"}, {1, "Alpha", "files"}, {4, "../Evil", "files"}, {2, "Beta", "dead"},
    {5, "Delta", ""},      {6, "Cutoff", "cut"},  {7, "NotMidi", "files"}, {8, "Missing", "404"},
};

class SongListTest : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    fs::copy(std::string(TILTRUN_SOURCE_DIR) + "/assets/Resources", resourcesDir,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const auto& mp3 = songtest::MakeMp3(3.0);
    std::string notes = songtest::MakeNotes({0.6f, 1.2f, 1.8f, 2.4f});
    for (const char* n : {"Alpha", "Gamma", "Cutoff", "Missing"}) {
      server.Put(std::string(n) + ".mp3", mp3.bytes);
      server.Put(std::string(n) + ".bin", notes);
    }
    server.Put("NotMidi.mp3", mp3.bytes);
    server.Put("NotMidi.bin", "this is not a note file");
    std::string table = "songs\nIndex\tName\tLink\n";
    int dead = testsupport::FreePort();
    for (const Row& r : kSongs) {
      std::string link;
      if (r.route == "dead") link = "http://127.0.0.1:" + std::to_string(dead) + "/" + r.name + ".mp3";
      else if (!r.route.empty()) link = server.Url(r.route, r.name + ".mp3");
      table += std::to_string(r.index) + "\t" + r.name + "\t" + link + "\n";
    }
    Resource("refdata/song.txt", table);
    RefSong::cacheMap.Clear();  // this table only, not rows another test loaded
    engine::Application::SetPackagedAssetsPath(TILTRUN_PACKAGE_DIR);
    ResetGame();
    // A short video keeps the unlock tests quick.
    if (auto* ads = dynamic_cast<sdk::LocalAdMediation*>(&sdk::Ads())) {
      ads->settings = sdk::LocalAdSettings{};
      ads->settings.videoSeconds = 1.0;
      ads->settings.loadSeconds = 0.5;
    }
    Boot();
  }
  void TearDown() override {
    host.reset();
    ResetGame();
    RefSong::cacheMap.Clear();
    EngineTest::TearDown();
  }
  static void ResetGame() {
    WindowMgr::Instance().allList.clear();
    WindowMgr::Instance().openList.clear();
    Send::Instance().broadcastTable.clear();
    sdk::SetAds(nullptr);
    sdk::SetAnalytics(nullptr);
  }
  // Starts the game as a player does: the first scene, up to the song list.
  void Boot() {
    engine::SceneManager::SetBuildScenes({"Scenes/Menu", "Scenes/Run"});
    ASSERT_TRUE(engine::SceneManager::LoadSceneNow(0));
    host = std::make_unique<engine::HeadlessHost>();
    tapper = std::make_unique<UiTapper>(
        PointerPort{[this](engine::Vec2 p) { host->pointer().Press(p); },
                    [this](engine::Vec2 p) { host->pointer().MoveTo(p); }, [this] { host->pointer().Release(); },
                    [this] { return host->pointer().pressed(); }, [this] { return host->pointer().position(); }});
    host->EveryFrame([this] { tapper->Step(); });
    ASSERT_TRUE(Until([] { return WindowMgr::Instance().IsOpen("UIMain"); }, 5));
    host->RunFrames(20);  // the list fades in
  }
  // A process restart: every scene object goes, the plain singletons start again.
  void Restart() {
    host.reset();
    engine::Prefs::Save();
    engine::SceneManager::Reset();
    ResetGame();
    RefSong::cacheMap.Clear();
    Boot();
  }
  bool Until(const std::function<bool()>& done, double wallSeconds = 20) {
    return songtest::RunUntil(*host, done, wallSeconds);
  }
  std::shared_ptr<SongInfo> Item(int index) {
    auto& infos = UIMain::Instance()->songInfos;
    auto it = infos.find(index);
    return it == infos.end() ? nullptr : it->second;
  }
  // Drags the list, as a finger does, until the item's play button can be tapped; then taps it.
  bool TapPlay(int index) {
    auto item = Item(index);
    if (!item || !item->playBtn) return false;
    GameObject* button = item->playBtn->gameObject();
    auto* list = UIMain::Instance()->transform()->Find("song/lst")->gameObject()->GetComponent<engine::RectTransform>();
    engine::Vec2 c[4];
    list->GetWorldCorners(c);
    float mid = (c[0].y + c[2].y) * 0.5f;
    for (int drag = 0; drag < 12 && !TapPoint(button); ++drag) {
      // 300 px in a quarter of a second, inside the list: a quick flick of a finger.
      float dir = button->transform()->position().y < mid ? 1.0f : -1.0f;
      host->pointer().Press({270, mid - dir * 150});
      for (int f = 1; f <= 15; ++f) {
        host->pointer().MoveTo({270, mid - dir * 150 + dir * 20.0f * f});
        host->RunFrames(1);
      }
      host->pointer().Release();
      host->RunFrames(40);  // let it settle
    }
    if (!tapper->Tap(button)) return false;
    host->RunFrames(5);
    return true;
  }
  bool Tap(BaseWindow* window, const char* path) {
    GameObject* go = window ? FindActive(window->gameObject(), path) : nullptr;
    if (!tapper->Tap(go)) return false;
    host->RunFrames(5);
    return true;
  }
  static bool Open(const char* name) { return WindowMgr::Instance().IsOpen(name); }
  static bool InRun() {
    return Open("UIIngame") && GameManager::HasInstance() && GameStateCtrl::Instance()->gamePhase() == GamePhase::Ready;
  }
  // Song files in the cache folder, and any unfinished download.
  std::vector<std::string> Cached() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dataDir)) {
      std::string n = e.path().filename().string();
      if (n.find(".mp3") != std::string::npos || n.find(".bin") != std::string::npos) out.push_back(n);
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  songtest::SongServer server;
  std::unique_ptr<engine::HeadlessHost> host;
  std::unique_ptr<UiTapper> tapper;
};

TEST_F(SongListTest, TheListShowsUnlockedSongsFirstWithTheirMarkers) {
  UIMain* ui = UIMain::Instance();
  ASSERT_EQ(ui->listOrder.size(), kSongs.size());
  std::vector<int> order;
  for (auto& i : ui->listOrder) order.push_back(i->index);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_FALSE(Item(1)->unlockPlay->activeSelf());
  EXPECT_TRUE(Item(1)->star->gameObject()->activeSelf());
  EXPECT_TRUE(Item(3)->unlockPlay->activeSelf());
  EXPECT_FALSE(Item(3)->star->gameObject()->activeSelf());
  EXPECT_EQ(Item(3)->score->text, "0");
  // The disc spins on the last song only (song 1 on a first start).
  EXPECT_TRUE(Item(1)->rotateTween && Item(1)->rotateTween->IsActive());
  for (int i = 2; i <= 8; ++i) EXPECT_FALSE(Item(i)->rotateTween) << i;
  EXPECT_EQ(UIMain::Instance()->songName->text, "Alpha");
  // It turns 20 degrees every 0.2 s, on and on: half a second more is 50 degrees further.
  engine::Transform* disc = Item(1)->disk->transform();
  float before = disc->localEulerAngles().z;
  host->RunFrames(30);
  EXPECT_NEAR(std::fmod(disc->localEulerAngles().z - before + 360.0f, 360.0f), 50.0f, 1.0f);
}

// Windows of other shapes than the 9:16 reference, wide and tall: the top row and the first
// song's play button stay on screen and take a tap, and the settings open from it.
TEST_F(SongListTest, OtherScreenShapesKeepEveryControlOnScreen) {
  const std::pair<int, int> sizes[] = {{800, 1000}, {600, 1400}, {1080, 1920}, {1200, 900}};
  for (auto [w, h] : sizes) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    engine::Screen::SetSize(w, h);
    Restart();
    UIMain* ui = UIMain::Instance();
    for (GameObject* control :
         {ui->skinBtn->gameObject(), ui->settingBtn->gameObject(), Item(1)->playBtn->gameObject()}) {
      auto at = TapPoint(control);
      ASSERT_TRUE(at) << control->name << " cannot be tapped";
      EXPECT_TRUE(at->x > 0 && at->x < w && at->y > 0 && at->y < h) << control->name;
    }
    ASSERT_TRUE(tapper->Tap(ui->settingBtn->gameObject()));
    ASSERT_TRUE(Until([] { return Open("UISetting"); }, 5));
  }
  // A window's button clicks as it is tapped: the click plays on the sound output.
  MusicCtrl* music = MusicCtrl::Instance();
  music->soundSoure->Stop();
  UISetting* settings = UISetting::Instance();
  ASSERT_TRUE(settings && settings->closeBtn);
  host->RunFrames(30);  // the window has opened
  ASSERT_TRUE(tapper->Tap(settings->closeBtn->gameObject()));
  ASSERT_TRUE(Until([&] { return music->soundSoure->isPlaying() || !tapper->busy(); }, 2));
  host->RunFrames(1);
  EXPECT_EQ(music->soundSoure->clip(), music->btnClick.ptr);
  EXPECT_TRUE(music->soundSoure->isPlaying());
}

TEST_F(SongListTest, SongOneThroughLoadingIntoTheRunAndTheFirstTapStartsIt) {
  ASSERT_TRUE(TapPlay(1));
  EXPECT_TRUE(Open("UILoading"));
  EXPECT_FALSE(Open("UIMain"));
  ASSERT_TRUE(Until(InRun));
  EXPECT_FALSE(Open("UILoading"));
  EXPECT_EQ(UIMain::Instance()->curIndex, 1);
  EXPECT_EQ(MusicCtrl::Instance()->LastSong(), 1);
  UIIngame* hud = UIIngame::Instance();
  EXPECT_TRUE(hud->tut->activeSelf());
  host->RunFrames(30);
  tapper->TapAt({270, 300});
  host->RunFrames(6);
  EXPECT_EQ(GameStateCtrl::Instance()->gamePhase(), GamePhase::Phase1);
  EXPECT_TRUE(hud->isHideTut);
  EXPECT_FALSE(hud->tut->activeSelf());
  host->RunFrames(60);
  EXPECT_GT(hud->barValue, 0.0f);
  EXPECT_EQ(Cached(), (std::vector<std::string>{"Alpha.bin", "Alpha.mp3"}));
}

// From the tap on a song to "Tap to start", every frame drawn shows the loading window whole or
// the run with nothing of the loading window over it: no frame has "Tap to start" over the
// loading window, nor the in-game display over an empty screen.
TEST_F(SongListTest, TheLoadingWindowIsGoneBeforeTapToStartShows) {
  engine::OffscreenView view;
  std::string err;
  ASSERT_TRUE(view.Open(540, 960, &err)) << err;
  ASSERT_TRUE(TapPlay(1));
  UIIngame* hud = UIIngame::Instance();
  int runFrames = 0;
  for (int f = 0; f < 5000 && runFrames < 10; ++f) {
    host->RunFrames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the downloads go on in wall time
    const bool loading =
        Open("UILoading") || (UILoading::Instance() && UILoading::Instance()->gameObject()->activeSelf());
    const bool tapToStart = hud && hud->tut && hud->tut->activeInHierarchy() && Open("UIIngame");
    EXPECT_FALSE(loading && tapToStart) << "frame " << f << ": \"Tap to start\" under the loading window";
    if (Open("UIIngame")) {
      // The run is drawn under the display: the top of the screen is its sky, not black.
      const engine::Pixels img = view.Capture();
      const uint8_t* p = img.At(20, 940);
      EXPECT_GT(p[0] + p[1] + p[2], 60) << "frame " << f << ": the in-game display over an empty screen";
    }
    if (tapToStart) ++runFrames;
  }
  EXPECT_EQ(runFrames, 10);
}

TEST_F(SongListTest, ALockedSongUnlocksWithAVideoAndStaysUnlockedAfterARestart) {
  auto* ads = dynamic_cast<sdk::LocalAdMediation*>(&sdk::Ads());
  ASSERT_NE(ads, nullptr);
  ASSERT_TRUE(Until([&] { return ads->IsRewardedVideoAvailable(); }, 5));
  EXPECT_FALSE(DataMgr::Instance().IsExist(3));
  ASSERT_TRUE(TapPlay(3));
  EXPECT_TRUE(Open("UILoading"));
  ASSERT_TRUE(Until([&] { return ads->showing() == sdk::LocalAdMediation::Showing::RewardedVideo; }, 5));
  ASSERT_TRUE(Until(InRun));
  EXPECT_TRUE(DataMgr::Instance().IsExist(3));
  EXPECT_EQ(MusicCtrl::Instance()->LastSong(), 3);
  // The disc moved with the song: song 1's stopped, upright again, and song 3's turns.
  EXPECT_FALSE(Item(1)->rotateTween);
  EXPECT_NEAR(Item(1)->disk->transform()->localEulerAngles().z, 0.0f, 0.01f);
  EXPECT_TRUE(Item(3)->rotateTween && Item(3)->rotateTween->IsActive());

  Restart();
  std::vector<int> order;
  for (auto& i : UIMain::Instance()->listOrder) order.push_back(i->index);
  EXPECT_EQ(order, (std::vector<int>{3, 1, 2, 4, 5, 6, 7, 8}));  // unlocked now: first, in table order
  EXPECT_FALSE(Item(3)->unlockPlay->activeSelf());
  EXPECT_TRUE(Item(3)->rotateTween && Item(3)->rotateTween->IsActive());
  EXPECT_FALSE(Item(1)->rotateTween);
  EXPECT_EQ(UIMain::Instance()->songName->text, "Gamma");
}

TEST_F(SongListTest, WithNoVideoTheSongStaysLockedAndThePopupSaysSo) {
  auto* ads = dynamic_cast<sdk::LocalAdMediation*>(&sdk::Ads());
  ASSERT_NE(ads, nullptr);
  ads->settings.fill = false;
  host->RunFrames(60);
  ASSERT_TRUE(TapPlay(3));
  EXPECT_TRUE(Open("UIPopup"));
  EXPECT_TRUE(Open("UIMain"));
  EXPECT_FALSE(Open("UILoading"));
  EXPECT_EQ(UIPopup::Instance()->message->text, RefLanguage::GetValue(UIPopup::kVideoMessage));
  EXPECT_FALSE(DataMgr::Instance().IsExist(3));
  EXPECT_TRUE(Item(3)->unlockPlay->activeSelf());
  host->RunFrames(20);
  ASSERT_TRUE(Tap(UIPopup::Instance(), "popup/panel/close"));
  host->RunFrames(20);
  EXPECT_FALSE(Open("UIPopup"));
  EXPECT_TRUE(Open("UIMain"));
}

// Bad songs of every kind: a second after the failure the list is back with the popup, nothing
// partial is left in the cache, and the rest of the list still plays.
TEST_F(SongListTest, BadSongsComeBackToTheListWithThePopupAndAGoodSongStillPlays) {
  struct Case {
    int index;
    const char* what;
  };
  const Case cases[] = {{2, "server down"},  {4, "unsafe name"},     {5, "empty link"},
                        {6, "cut download"}, {7, "not a note file"}, {8, "404"}};
  auto* ads = dynamic_cast<sdk::LocalAdMediation*>(&sdk::Ads());
  ASSERT_NE(ads, nullptr);
  // The menu music's own download, a live one, is done before the bad songs are tried.
  ASSERT_TRUE(Until([&] {
    const std::vector<std::string> files = Cached();
    return std::none_of(files.begin(), files.end(), [](const std::string& f) { return f.ends_with(".part"); });
  }));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Locked songs go through a video first; wait for one to be there.
    ASSERT_TRUE(Until([&] { return ads->IsRewardedVideoAvailable(); }, 5));
    ASSERT_TRUE(TapPlay(c.index));
    ASSERT_TRUE(Until([] { return Open("UIPopup"); }));
    EXPECT_TRUE(Open("UIMain"));
    EXPECT_FALSE(Open("UILoading"));
    EXPECT_EQ(UIPopup::Instance()->message->text, RefLanguage::GetValue(UIPopup::kLoadMessage));
    for (const std::string& f : Cached()) EXPECT_EQ(f.find(".part"), std::string::npos) << f;
    host->RunFrames(20);
    // The character, drawn over every window, steps away while the notice is up.
    EXPECT_FALSE(UIMain::Instance()->character->go->activeSelf());
    ASSERT_TRUE(Tap(UIPopup::Instance(), "popup/panel/close"));
    host->RunFrames(20);
    EXPECT_FALSE(Open("UIPopup"));
    EXPECT_TRUE(UIMain::Instance()->character->go->activeSelf());
  }
  // Only complete, usable files stay: the menu music (song 1) and the good audio of NotMidi.
  EXPECT_EQ(Cached(), (std::vector<std::string>{"Alpha.mp3", "NotMidi.mp3"}));
  ASSERT_TRUE(TapPlay(1));
  ASSERT_TRUE(Until(InRun));
  EXPECT_EQ(UIMain::Instance()->curIndex, 1);
}

}  // namespace
