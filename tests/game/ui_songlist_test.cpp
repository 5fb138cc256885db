// The song list played through its buttons: every tap is a press and a release of the scripted
// pointer at the control's place on screen. Songs come from a real HTTP server on 127.0.0.1; the
// game's resources are copied with a song table that links to it.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/BuildPaths.h"
#include "engine/core/Scene.h"
#include "engine/host/HeadlessHost.h"
#include "engine/host/OffscreenView.h"
#include "engine/input/Input.h"
#include "engine/io/Prefs.h"
#include "engine/render/Screen.h"
#include "engine/ui/ListView.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "game/data/DataMgr.h"
#include "game/flow/GameManager.h"
#include "game/flow/GameStateCtrl.h"
#include "game/flow/Launch.h"
#include "game/songs/MusicCtrl.h"
#include "game/songs/MySongs.h"
#include "game/tables/RefLanguage.h"
#include "game/tables/RefSong.h"
#include "game/tables/SongLook.h"
#include "game/ui/UIIngame.h"
#include "game/ui/UILoading.h"
#include "game/ui/UIMain.h"
#include "game/ui/UIPopup.h"
#include "game/ui/UISetting.h"
#include "game/ui/UIWin.h"
#include "game/ui/UiTapper.h"
#include "game/ui/WindowMgr.h"
#include "sdk/ads/AdMediation.h"
#include "sdk/ads/LocalAdMediation.h"
#include "sdk/analytics/AnalyticsBackend.h"
#include "tests/game/songs_fixtures.h"
#include "tests/support/CatalogServers.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/SqliteTool.h"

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
    for (const Row& r : Songs()) {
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
    BeforeBoot();
    Boot();
  }
  // The song table, and what a fixture prepares before the game starts.
  virtual std::vector<Row> Songs() const { return kSongs; }
  virtual void BeforeBoot() {}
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
  // An item out of view has no object: the list is flicked towards its row.
  bool TapPlay(int index) {
    auto item = Item(index);
    engine::ListView* view = UIMain::Instance()->listView.get();
    if (!item || !view) return false;
    auto* list = UIMain::Instance()->transform()->Find("song/lst")->gameObject()->GetComponent<engine::RectTransform>();
    engine::Vec2 c[4];
    list->GetWorldCorners(c);
    float mid = (c[0].y + c[2].y) * 0.5f;
    auto button = [&]() -> GameObject* { return item->playBtn ? item->playBtn->gameObject() : nullptr; };
    for (int drag = 0; drag < 40 && !(button() && TapPoint(button())); ++drag) {
      // 300 px in a quarter of a second, inside the list: a quick flick of a finger.
      float dir = button() ? (button()->transform()->position().y < mid ? 1.0f : -1.0f)
                           : (item->indexSlib > view->lastRow() ? 1.0f : -1.0f);
      host->pointer().Press({270, mid - dir * 150});
      for (int f = 1; f <= 15; ++f) {
        host->pointer().MoveTo({270, mid - dir * 150 + dir * 20.0f * f});
        host->RunFrames(1);
      }
      host->pointer().Release();
      host->RunFrames(40);  // let it settle
    }
    if (!button() || !tapper->Tap(button())) return false;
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

  engine::ListView* View() { return UIMain::Instance()->listView.get(); }
  engine::ScrollRect* Scroll() { return View()->scroll.get(); }
  // Objects under the list's content (the hidden template among them).
  int ItemObjects() { return UIMain::Instance()->contentTrf->childCount(); }
  // A finger's flick across the list, up (towards the end) or down, then a moment's glide; the
  // objects under the content are counted every frame.
  void Flick(bool up, int glide = 30) {
    const float from = up ? 100 : 500, to = up ? 500 : 100;  // the list spans 12..542 px
    host->pointer().Press({270, from});
    host->RunFrames(1);
    for (int f = 1; f <= 8; ++f) {
      host->pointer().MoveTo({270, from + (to - from) * static_cast<float>(f) / 8});
      host->RunFrames(1);
      mostObjects = std::max(mostObjects, ItemObjects());
    }
    host->pointer().Release();
    for (int f = 0; f < glide; ++f) {
      host->RunFrames(1);
      mostObjects = std::max(mostObjects, ItemObjects());
    }
  }
  int mostObjects = 0;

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

// ---- the player's own songs: the MP3s of the music folder ------------------------------------

// A v2.3 tag in front of the audio: TIT2 and TPE1 in Latin-1, after the front cover `picture`
// when there is one.
std::string WithTags(const std::string& title, const std::string& artist, const std::string& mp3,
                     const std::string& picture = "") {
  auto frame = [](const char* id, const std::string& body) {
    std::string f = id;
    const auto n = static_cast<std::uint32_t>(body.size());
    f += {char(n >> 24), char(n >> 16), char(n >> 8), char(n), 0, 0};
    return f + body;
  };
  std::string frames = picture.empty() ? "" : frame("APIC", std::string("\0image/png\0\x03\0", 13) + picture);
  frames += frame("TIT2", std::string(1, '\0') + title) + frame("TPE1", std::string(1, '\0') + artist);
  const auto n = static_cast<std::uint32_t>(frames.size());
  std::string tag = {
      'I', 'D', '3', 3, 0, 0, char((n >> 21) & 0x7F), char((n >> 14) & 0x7F), char((n >> 7) & 0x7F), char(n & 0x7F)};
  return tag + frames + mp3;
}

// A PNG of one colour.
std::string Png(int w, int h, std::array<std::uint8_t, 3> rgb) {
  std::vector<std::uint8_t> px;
  for (int i = 0; i < w * h; ++i) px.insert(px.end(), rgb.begin(), rgb.end());
  std::string out;
  stbi_write_png_to_func(
      [](void* o, void* data, int size) { static_cast<std::string*>(o)->append(static_cast<char*>(data), size); }, &out,
      w, h, 3, px.data(), w * 3);
  return out;
}

// An ID3v1 tag after the audio.
std::string WithOldTag(const std::string& title, const std::string& mp3) {
  std::string tag = "TAG" + title;
  tag.resize(128, '\0');
  return mp3 + tag;
}

class YourSongsTest : public SongListTest {
 protected:
  std::string Music() {
    fs::create_directories(dataDir + "/music");
    return dataDir + "/music";
  }
  // The player's songs in list order.
  std::vector<std::shared_ptr<SongInfo>> Mine() {
    std::vector<std::shared_ptr<SongInfo>> out;
    for (auto& i : UIMain::Instance()->listOrder)
      if (MySongs::IsMine(i->index)) out.push_back(i);
    return out;
  }
  // Whether the item shows the mark, scrolled into view first (the list binds only the rows in view).
  bool Marked(const SongInfo& item) {
    UIMain::Instance()->listView->ScrollTo(item.indexSlib);
    host->RunFrames(2);
    if (!item.go) return false;
    engine::Transform* mark = item.go->transform()->Find("mine");
    return mark && mark->gameObject()->activeSelf();
  }
  static std::string Notice() {
    UIPopup* p = UIPopup::Instance();
    return Open("UIPopup") && p && p->message ? p->message->text : std::string();
  }
  void TearDown() override {
    MySongs::Instance().SetDir("");
    SongListTest::TearDown();
  }
};

TEST_F(YourSongsTest, AFolderOfThreeMp3sShowsThreeSongsAfterTheCatalogTitledFromTheirTags) {
  const std::string& tone = songtest::MakeMp3(3.0).bytes;
  songtest::WriteFile(Music() + "/b.mp3", WithTags("Night Drive", "The Band", tone));
  songtest::WriteFile(Music() + "/a_plain_name.MP3", tone);
  songtest::WriteFile(Music() + "/c.mp3", WithOldTag("Tape Song", tone));
  songtest::WriteFile(Music() + "/notes.txt", "not a song");
  Restart();
  UIMain* ui = UIMain::Instance();
  ASSERT_EQ(ui->listOrder.size(), kSongs.size() + 3);
  for (size_t k = 0; k < kSongs.size(); ++k) {
    EXPECT_FALSE(MySongs::IsMine(ui->listOrder[k]->index)) << k;
    if (k == 0 || k + 1 == kSongs.size()) {
      EXPECT_FALSE(Marked(*ui->listOrder[k])) << k;
    }
  }
  auto mine = Mine();
  ASSERT_EQ(mine.size(), 3u);
  const char* titles[] = {"a_plain_name", "The Band - Night Drive", "Tape Song"};
  for (size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(titles[k]);
    EXPECT_EQ(mine[k]->name, titles[k]);
    EXPECT_TRUE(Marked(*mine[k]));
    ASSERT_TRUE(mine[k]->songTxt);
    EXPECT_EQ(mine[k]->songTxt->text, titles[k]);
    EXPECT_TRUE(mine[k]->isUnlock);
    EXPECT_FALSE(mine[k]->showsLocked());
    EXPECT_EQ(mine[k]->shownScore(), "0");
  }
  // Nothing was analysed to list them.
  for (const std::string& name : songtest::List(Music())) EXPECT_EQ(name.find(".notes"), std::string::npos) << name;
}

TEST_F(YourSongsTest, TappingYourSongPlaysItFromTheMidiBesideItOrFromNotesFoundInItsAudio) {
  songtest::WriteFile(Music() + "/with_midi.mp3", songtest::MakeMp3(3.0).bytes);
  songtest::WriteFile(Music() + "/with_midi.mid", songtest::MakeNotes({0.6f, 1.5f, 2.4f}));
  songtest::WriteFile(Music() + "/drums.mp3", songtest::MakeBeatMp3(14.0).bytes);
  Restart();
  auto mine = Mine();
  ASSERT_EQ(mine.size(), 2u);
  const int drums = mine[0]->index, withMidi = mine[1]->index;
  ASSERT_TRUE(TapPlay(withMidi));
  EXPECT_TRUE(Open("UILoading"));
  ASSERT_TRUE(Until(InRun));
  EXPECT_EQ(UIMain::Instance()->curIndex, withMidi);
  EXPECT_EQ(MusicCtrl::Instance()->noteDatas->size(), 3u);
  EXPECT_NEAR(MusicCtrl::Instance()->GetLength(), 3.0f, 0.1f);
  EXPECT_FALSE(fs::exists(Music() + "/with_midi.notes"));  // the MIDI file's notes, not the audio's

  Restart();
  ASSERT_TRUE(TapPlay(drums));
  // The loading window shows how far the analysis has come while it runs.
  std::string shown;
  ASSERT_TRUE(Until([&] {
    if (UILoading* l = UILoading::Instance(); l && l->progressTxt && !l->progressTxt->text.empty())
      shown = l->progressTxt->text;
    return InRun();
  }));
  EXPECT_EQ(shown.rfind("Analysing your song: ", 0), 0u) << shown;
  EXPECT_EQ(UIMain::Instance()->curIndex, drums);
  // Beats every half second, thinned to the game's gap: about one obstacle a second.
  const size_t notes = MusicCtrl::Instance()->noteDatas->size();
  EXPECT_GE(notes, 8u);
  EXPECT_LE(notes, 20u);
  // Kept beside the song; the next play reads it instead of analysing again.
  const std::string kept = Music() + "/drums.notes";
  ASSERT_TRUE(fs::exists(kept));
  const auto written = fs::last_write_time(kept);
  Restart();
  ASSERT_TRUE(TapPlay(drums));
  ASSERT_TRUE(Until(InRun));
  EXPECT_EQ(MusicCtrl::Instance()->noteDatas->size(), notes);
  EXPECT_EQ(fs::last_write_time(kept), written);
}

// A file dropped on the window, as the window's host hands it over: copied into the folder and
// listed at once; the same song again, a file that is not a song and one that is not an MP3 each
// bring a notice and add nothing.
TEST_F(YourSongsTest, AFileDroppedOnTheWindowIsCopiedIntoTheFolderAndListedAtOnce) {
  const std::string away = dataDir + "/Downloads";
  fs::create_directories(away);
  songtest::WriteFile(away + "/Dropped Song.mp3", WithTags("Dropped", "Someone", songtest::MakeBeatMp3(14.0).bytes));
  songtest::WriteFile(away + "/fake.mp3", "not audio at all");
  songtest::WriteFile(away + "/cover.png", "\x89PNG");
  songtest::WriteFile(Music() + "/Dropped Song.mp3", songtest::MakeMp3(3.0).bytes);  // its name is taken
  Restart();
  ASSERT_EQ(Mine().size(), 1u);
  engine::Input::FeedDroppedFile(away + "/Dropped Song.mp3");
  host->RunFrames(2);
  auto mine = Mine();
  ASSERT_EQ(mine.size(), 2u);
  EXPECT_EQ(mine[1]->name, "Someone - Dropped");
  EXPECT_EQ(UIMain::Instance()->listOrder.back(), mine[1]);
  EXPECT_TRUE(fs::exists(Music() + "/Dropped Song (2).mp3"));
  EXPECT_TRUE(fs::exists(away + "/Dropped Song.mp3"));  // copied, not moved
  struct Case {
    std::string file;
    const char* says;
  };
  for (const Case& c :
       {Case{away + "/Dropped Song.mp3", "already in your music as Dropped Song (2).mp3"},
        Case{away + "/fake.mp3", "not a song the game can play"}, Case{away + "/cover.png", "not an MP3 file"}}) {
    SCOPED_TRACE(c.says);
    engine::Input::FeedDroppedFile(c.file);
    ASSERT_TRUE(Until([] { return !Notice().empty(); }, 5));
    EXPECT_NE(Notice().find(c.says), std::string::npos) << Notice();
    host->RunFrames(20);
    ASSERT_TRUE(Tap(UIPopup::Instance(), "popup/panel/close"));
    ASSERT_TRUE(Until([] { return !Open("UIPopup"); }, 5));
  }
  EXPECT_EQ(Mine().size(), 2u);
  EXPECT_EQ(songtest::List(Music()), (std::vector<std::string>{"Dropped Song (2).mp3", "Dropped Song.mp3"}));
  // It plays at once, and is in the list of the next start.
  ASSERT_TRUE(TapPlay(mine[1]->index));
  ASSERT_TRUE(Until(InRun));
  EXPECT_GT(MusicCtrl::Instance()->noteDatas->size(), 0u);
  Restart();
  EXPECT_EQ(Mine().size(), 2u);
}

// The folder is watched while the list is open: a song put there appears, one taken away goes.
TEST_F(YourSongsTest, SongsAddedToOrRemovedFromTheFolderShowWhileTheListIsOpen) {
  songtest::WriteFile(Music() + "/first.mp3", songtest::MakeMp3(3.0).bytes);
  Restart();
  ASSERT_EQ(Mine().size(), 1u);
  songtest::WriteFile(Music() + "/second.mp3", WithTags("Second", "Band", songtest::MakeMp3(3.0).bytes));
  ASSERT_TRUE(Until([this] { return Mine().size() == 2; }, 10));
  EXPECT_EQ(Mine()[1]->name, "Band - Second");
  EXPECT_EQ(UIMain::Instance()->listOrder.size(), kSongs.size() + 2);
  fs::remove(Music() + "/first.mp3");
  ASSERT_TRUE(Until([this] { return Mine().size() == 1; }, 10));
  EXPECT_EQ(Mine()[0]->name, "Band - Second");
  // The list still plays what it shows.
  ASSERT_TRUE(TapPlay(Mine()[0]->index));
  ASSERT_TRUE(Until([] { return Open("UIPopup") || InRun(); }));
  EXPECT_NE(Notice().find("No level could be made"), std::string::npos) << Notice();  // a steady tone
}

TEST_F(YourSongsTest, ProgressSurvivesARestartAndARenameAndStaysOutOfTheCatalogTable) {
  songtest::WriteFile(Music() + "/mine.mp3", WithTags("Mine", "Me", songtest::MakeMp3(3.0).bytes));
  Restart();
  auto mine = Mine();
  ASSERT_EQ(mine.size(), 1u);
  // What the result window stores after a run.
  ASSERT_TRUE(DataMgr::Instance().RaiseBest(SongData(mine[0]->index, 1234, 2, true, true)));
  ASSERT_TRUE(DataMgr::Instance().RaiseBest(SongData(mine[0]->index, 900, 1, true, true)));  // never lowered
  EXPECT_FALSE(DataMgr::Instance().songDb->IsRowExist(mine[0]->index));
  auto shows = [this](const char* when) {
    SCOPED_TRACE(when);
    auto again = Mine();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0]->shownScore(), "1234");
    ASSERT_TRUE(again[0]->curSongData);
    EXPECT_EQ(again[0]->curSongData->star, 2);
    EXPECT_EQ(again[0]->shownStars(), 2);
  };
  Restart();
  shows("after a restart");
  fs::rename(Music() + "/mine.mp3", Music() + "/zz renamed.mp3");
  Restart();
  shows("after a rename");
  // Another song of the same size but other content starts from nothing.
  std::string other = songtest::ReadFile(Music() + "/zz renamed.mp3");
  other[other.size() / 2] ^= 0x55;
  other[other.size() - 200] ^= 0x55;
  fs::remove(Music() + "/zz renamed.mp3");
  songtest::WriteFile(Music() + "/other.mp3", other);
  Restart();
  ASSERT_EQ(Mine().size(), 1u);
  EXPECT_EQ(Mine()[0]->shownScore(), "0");
}

TEST_F(YourSongsTest, BadFilesAndFoldersGiveANoticeAndTheListStaysUsable) {
  songtest::WriteFile(Music() + "/not_audio.mp3", "this is a text file, not a song\n");
  songtest::WriteFile(Music() + "/tone.mp3", songtest::MakeMp3(3.0).bytes);  // no notes in a steady tone
  songtest::WriteFile(Music() + "/gone.mp3", songtest::MakeMp3(3.0).bytes);
  Restart();
  auto mine = Mine();
  ASSERT_EQ(mine.size(), 3u);  // gone, not_audio, tone
  fs::remove(Music() + "/gone.mp3");
  struct Case {
    int index;
    const char* says;
  };
  for (Case c : {Case{mine[1]->index, "not a song the game can play"}, Case{mine[2]->index, "No level could be made"},
                 Case{mine[0]->index, "no longer in your music folder"}}) {
    SCOPED_TRACE(c.says);
    ASSERT_TRUE(TapPlay(c.index));
    ASSERT_TRUE(Until([] { return !Notice().empty(); }, 20));
    EXPECT_NE(Notice().find(c.says), std::string::npos) << Notice();
    EXPECT_TRUE(Open("UIMain"));
    host->RunFrames(20);
    ASSERT_TRUE(Tap(UIPopup::Instance(), "popup/panel/close"));
    ASSERT_TRUE(Until([] { return !Open("UIPopup"); }, 5));
  }
  // The player's file is never deleted for being bad.
  EXPECT_TRUE(fs::exists(Music() + "/not_audio.mp3"));
  // A music folder given on the command line that is not there: a notice, the catalog as ever.
  MySongs::Instance().SetDir(dataDir + "/no such folder");
  Restart();
  EXPECT_NE(Notice().find("is not there"), std::string::npos) << Notice();
  EXPECT_EQ(UIMain::Instance()->listOrder.size(), kSongs.size());
  host->RunFrames(20);
  ASSERT_TRUE(Tap(UIPopup::Instance(), "popup/panel/close"));
  ASSERT_TRUE(Until([] { return !Open("UIPopup"); }, 5));
  ASSERT_TRUE(TapPlay(1));
  ASSERT_TRUE(Until(InRun));
}

// A song's own picture is its cover, drawn over the one of its own it has meanwhile; a broken
// picture or none leaves that one. Drawn at the list's end (build/ui_songlist_yours.png).
TEST_F(YourSongsTest, ASongsOwnPictureIsItsCoverAndOneWithoutOrWithABrokenOneKeepsItsDrawnCover) {
  const std::string& tone = songtest::MakeMp3(3.0).bytes;
  songtest::WriteFile(Music() + "/a.mp3", WithTags("Magenta", "Pictured", tone, Png(400, 300, {230, 40, 200})));
  songtest::WriteFile(Music() + "/b.mp3", WithTags("Broken", "Pictured", tone, "\x89PNG\r\n\x1a\n not really"));
  songtest::WriteFile(Music() + "/c.mp3", WithTags("Plain", "Unpictured", tone));
  engine::OffscreenView view;
  std::string err;
  ASSERT_TRUE(view.Open(540, 960, &err)) << err;
  Restart();
  auto mine = Mine();
  ASSERT_EQ(mine.size(), 3u);
  UIMain::Instance()->listView->ScrollTo(mine[2]->indexSlib);
  auto picture = [](const SongInfo& item) -> engine::Image* {
    engine::Transform* t = item.go ? item.go->transform()->Find("cover/picture") : nullptr;
    return t ? t->gameObject()->GetComponent<engine::Image>() : nullptr;
  };
  ASSERT_TRUE(Until([&] { return picture(*mine[0]) && picture(*mine[0])->gameObject()->activeSelf(); }, 10));
  host->RunFrames(10);
  // Scaled to 256 wide, its middle square shown.
  const engine::Sprite* shown = picture(*mine[0])->sprite.ptr.get();
  ASSERT_TRUE(shown && shown->texture);
  EXPECT_EQ(shown->texture->width, 256);
  EXPECT_EQ(shown->texture->height, 192);
  EXPECT_EQ(shown->rect.z, 192.0f);
  for (int k : {1, 2}) {
    ASSERT_TRUE(picture(*mine[k])) << k;
    EXPECT_FALSE(picture(*mine[k])->gameObject()->activeSelf()) << k;
    EXPECT_TRUE(Marked(*mine[k])) << k;
  }
  ASSERT_TRUE(view.SaveScreenshot(std::string(TILTRUN_BINARY_DIR) + "/ui_songlist_yours.png", &err)) << err;
  engine::Pixels img = view.Capture();
  auto magenta = [&img](const SongInfo& item) {
    engine::Vec2 c[4];
    item.go->transform()->Find("cover")->gameObject()->GetComponent<engine::RectTransform>()->GetWorldCorners(c);
    int n = 0, all = 0;
    for (int y = int(c[0].y) + 2; y < int(c[2].y) - 2; ++y)
      for (int x = int(c[0].x) + 2; x < int(c[2].x) - 2; ++x, ++all) {
        const std::uint8_t* p = img.At(x, y);
        n += std::abs(p[0] - 230) < 20 && std::abs(p[1] - 40) < 20 && std::abs(p[2] - 200) < 20;
      }
    return all ? static_cast<double>(n) / all : 0.0;
  };
  EXPECT_GT(magenta(*mine[0]), 0.9);
  EXPECT_LT(magenta(*mine[1]), 0.05);
  EXPECT_LT(magenta(*mine[2]), 0.05);
}

// The result window after a song of the player's own: its title, its grade stored in its own
// table, and the player's other song offered next like any song (the catalog's unlocked songs
// are done with three stars, so it is the best pick), which starts from the window's button.
TEST_F(YourSongsTest, TheResultWindowNamesYourSongAndOffersYourOtherSongLikeAnySong) {
  for (const char* name : {"a first", "b second"}) {
    songtest::WriteFile(Music() + "/" + name + ".mp3", WithTags(name + 2, "Me", songtest::MakeMp3(3.0).bytes));
    songtest::WriteFile(Music() + "/" + name + ".mid",
                        songtest::MakeNotes({0.6f, 2.4f}));  // a run with nothing in the way
  }
  ASSERT_TRUE(DataMgr::Instance().RaiseBest(SongData(1, 500, 3, true, true)));
  ASSERT_TRUE(DataMgr::Instance().RaiseBest(SongData(2, 500, 3, true, true)));
  Restart();
  auto mine = Mine();
  ASSERT_EQ(mine.size(), 2u);
  ASSERT_TRUE(TapPlay(mine[0]->index));
  ASSERT_TRUE(Until(InRun));
  host->RunFrames(30);
  tapper->TapAt({270, 300});
  ASSERT_TRUE(Until([] { return Open("UIWin") && UIWin::Instance()->hasOpen; }, 30));
  host->RunFrames(30);
  UIWin* win = UIWin::Instance();
  EXPECT_EQ(win->song->text, "Me - first");
  ASSERT_GT(win->curStar, 0);
  std::optional<SongData> stored = DataMgr::Instance().GetSong(mine[0]->index);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->star, win->curStar);
  EXPECT_FALSE(DataMgr::Instance().songDb->IsRowExist(mine[0]->index));
  ASSERT_EQ(win->songInfos.size(), 2u);
  std::shared_ptr<SongInfo> offered;
  for (auto& info : win->songInfos)
    if (info->index == mine[1]->index) offered = info;
  ASSERT_TRUE(offered) << "not offered";
  EXPECT_EQ(offered->songTxt->text, "Me - second");
  EXPECT_FALSE(offered->showsLocked());
  ASSERT_TRUE(tapper->Tap(offered->playBtn->gameObject()));
  ASSERT_TRUE(Until(InRun));
  EXPECT_EQ(UIMain::Instance()->curIndex, mine[1]->index);
  EXPECT_EQ(UIMain::Instance()->curSongName, "Me - second");
}

// A thousand MP3s in the folder: all listed from their tags as the list opens, none analysed;
// a flick of the finger after another goes to the end, where the last one's button plays it.
TEST_F(YourSongsTest, AThousandSongsAreListedAtOnceFromTheirTagsAndTheLastOnePlays) {
  constexpr int kFiles = 1000;
  const std::string& tiny = songtest::MakeMp3(0.3, 22050, 1).bytes;
  const std::string picture = Png(64, 64, {40, 200, 230});
  char name[32];
  for (int i = 0; i < kFiles; ++i) {
    std::snprintf(name, sizeof name, "/song%04d.mp3", i);
    const bool last = i == kFiles - 1;
    songtest::WriteFile(Music() + name,
                        WithTags("Title " + std::to_string(i), "Band " + std::to_string(i % 10),
                                 last ? songtest::MakeMp3(3.0).bytes : tiny, i % 25 == 0 ? picture : std::string()));
  }
  songtest::WriteFile(Music() + "/song0999.mid", songtest::MakeNotes({0.6f, 2.4f}));
  const auto start = std::chrono::steady_clock::now();
  Restart();
  std::printf("list of %d songs of your own open in %.2f s (wall, with the game's start)\n", kFiles,
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  auto mine = Mine();
  ASSERT_EQ(mine.size(), static_cast<size_t>(kFiles));
  for (int i : {0, 500, kFiles - 1})
    EXPECT_EQ(mine[size_t(i)]->name, "Band " + std::to_string(i % 10) + " - Title " + std::to_string(i));
  engine::ListView* view = UIMain::Instance()->listView.get();
  const int rows = static_cast<int>(UIMain::Instance()->listOrder.size());
  for (int i = 0; i < 400 && view->lastRow() < rows - 1; ++i) Flick(true);
  host->RunFrames(120);  // it springs back from past the end and rests
  ASSERT_EQ(view->lastRow(), rows - 1);
  EXPECT_LE(mostObjects, 12);
  ASSERT_EQ(mine.back()->go.get(), view->ItemAt(rows - 1));
  EXPECT_EQ(mine.back()->songTxt->text, "Band 9 - Title 999");
  // Nothing was analysed on the way.
  for (const std::string& f : songtest::List(Music())) ASSERT_EQ(f.find(".notes"), std::string::npos) << f;
  ASSERT_TRUE(tapper->Tap(mine.back()->playBtn->gameObject()));
  ASSERT_TRUE(Until(InRun));
  EXPECT_EQ(UIMain::Instance()->curIndex, mine.back()->index);
  EXPECT_EQ(MusicCtrl::Instance()->noteDatas->size(), 2u);
}

// A player's own thousand songs: the shipped eight, then rows of every kind of title (Chinese,
// 500 characters long), every third unlocked with 0 to 3 stars; the last, "Finale", is served.
class LongSongListTest : public SongListTest {
 protected:
  static constexpr int kRows = 1010;
  static std::string Title(int i) {
    if (i == kRows) return "Finale";
    if (i % 100 == 0) return "Long" + std::string(496, 'x');
    if (i % 7 == 0) return "\u591c\u884c\u5217\u8f66 " + std::to_string(i);  // 夜行列车
    return "Song " + std::to_string(i);
  }
  static int Stars(int i) { return i % 4; }
  static std::string Name(int i) {
    for (const Row& r : kSongs)
      if (r.index == i) return r.name;
    return Title(i);
  }
  static bool Unlocked(int i) { return i <= 2 || (i > 8 && i % 3 == 0); }
  std::vector<Row> Songs() const override {
    std::vector<Row> rows = kSongs;
    for (int i = 9; i <= kRows; ++i) rows.push_back({i, Title(i), i == kRows ? "files" : ""});
    return rows;
  }
  void BeforeBoot() override {
    // Two notes: no obstacles, so the run of the last song ends by itself.
    server.Put("Finale.mp3", songtest::MakeMp3(3.0).bytes);
    server.Put("Finale.bin", songtest::MakeNotes({0.6f, 2.4f}));
    const std::string db = dataDir + "/song_db1.db";
    fs::copy_file(std::string(TILTRUN_PACKAGE_DIR) + "/song_db1.db", db, fs::copy_options::overwrite_existing);
    std::string sql = "BEGIN;";
    for (int i = 9; i <= kRows; ++i)
      if (Unlocked(i))
        sql += "INSERT INTO Song VALUES(" + std::to_string(i) + "," + std::to_string(10 * i) + "," +
               std::to_string(Stars(i)) + ",1,0);";
    int status = 0;
    std::string out = testsupport::Sqlite3(db, sql + "COMMIT;", &status);
    ASSERT_EQ(status, 0) << out;
  }
  // Every item object in view shows the song of its row: name, lock, stars, best score and the
  // list's labels in the language on.
  void ExpectItemsInViewRight() {
    UIMain* ui = UIMain::Instance();
    int shown = 0;
    for (int row = View()->firstRow(); row <= View()->lastRow(); ++row) {
      const std::shared_ptr<SongInfo>& info = ui->listOrder.at(static_cast<size_t>(row));
      GameObject* item = View()->ItemAt(row);
      ASSERT_NE(item, nullptr) << row;
      ASSERT_EQ(info->go.get(), item) << row;
      SCOPED_TRACE(info->index);
      ++shown;
      EXPECT_EQ(info->songTxt->text, SongTitle(Name(info->index)));
      bool unlocked = DataMgr::Instance().IsExist(info->index);
      EXPECT_EQ(info->unlockPlay->activeSelf(), !unlocked);
      EXPECT_EQ(info->star->gameObject()->activeSelf(), unlocked);
      if (unlocked) {
        std::optional<SongData> stored = DataMgr::Instance().GetSong(info->index);
        ASSERT_TRUE(stored);
        int lit = 0;
        for (int k = 0; k < info->star->childCount(); ++k) lit += info->star->GetChild(k)->gameObject()->activeSelf();
        EXPECT_EQ(lit, stored->star);
        EXPECT_EQ(info->score->text, std::to_string(stored->score));
      }
      // A title of 500 characters stays in its own card: the lines past its box are left out.
      engine::Vec4 drawn;
      ASSERT_TRUE(info->songTxt->ScreenBounds(&drawn));
      engine::Vec2 card[4];
      item->transform()->Find("bg")->gameObject()->GetComponent<engine::RectTransform>()->GetWorldCorners(card);
      EXPECT_GE(drawn.y, card[0].y);
      EXPECT_LE(drawn.y + drawn.w, card[2].y);
      EXPECT_LE(drawn.x + drawn.z, card[2].x);
      auto* lock = item->transform()->Find("unlockToPlay/txt")->gameObject()->GetComponent<engine::Text>();
      EXPECT_EQ(lock->text, RefLanguage::GetValue("Watch a video to unlock"));
      // The disc spins on the last song played only.
      EXPECT_EQ(info->rotateTween && info->rotateTween->IsActive(), info->index == MusicCtrl::Instance()->LastSong());
    }
    EXPECT_GE(shown, 3);
  }
};

// Fling to the end of a thousand songs, tap the last one's play button: that song starts. Only
// a handful of item objects ever exist, and when the run is over the list, back at its end, shows
// the song unlocked with its new stars.
TEST_F(LongSongListTest, FlingToTheEndAndTheLastSongStarts) {
  UIMain* ui = UIMain::Instance();
  ASSERT_EQ(ui->listOrder.size(), static_cast<size_t>(kRows));
  const std::shared_ptr<SongInfo> last = ui->listOrder.back();
  ASSERT_EQ(last->index, kRows);
  ASSERT_FALSE(last->curSongData);  // locked: the video unlocks it
  for (int i = 0; i < 200 && View()->lastRow() < kRows - 1; ++i) Flick(true);
  host->RunFrames(120);  // it springs back from past the end and rests
  EXPECT_EQ(View()->lastRow(), kRows - 1);
  EXPECT_NEAR(Scroll()->verticalNormalizedPosition(), 0.0f, 1e-3);
  EXPECT_LE(mostObjects, 12);
  ExpectItemsInViewRight();
  ASSERT_TRUE(last->playBtn);
  ASSERT_TRUE(tapper->Tap(last->playBtn->gameObject()));
  ASSERT_TRUE(Until(InRun));
  EXPECT_EQ(ui->curIndex, kRows);
  EXPECT_EQ(ui->curSongName, "Finale");
  EXPECT_EQ(MusicCtrl::Instance()->LastSong(), kRows);
  EXPECT_TRUE(DataMgr::Instance().IsExist(kRows));
  // Played to its end: the result, then home to the list.
  host->RunFrames(30);
  tapper->TapAt({270, 300});
  ASSERT_TRUE(Until([] { return Open("UIWin") && UIWin::Instance()->hasOpen; }, 30));
  host->RunFrames(60);
  ASSERT_TRUE(tapper->Tap(UIWin::Instance()->homeBtn->gameObject()));
  ASSERT_TRUE(Until([] { return Open("UIMain"); }, 10));
  host->RunFrames(60);
  for (int i = 0; i < 20 && View()->lastRow() < kRows - 1; ++i) Flick(true);
  host->RunFrames(120);
  ASSERT_EQ(View()->lastRow(), kRows - 1);
  EXPECT_EQ(last->go.get(), View()->ItemAt(kRows - 1));
  EXPECT_FALSE(last->unlockPlay->activeSelf());
  EXPECT_TRUE(last->star->gameObject()->activeSelf());
  EXPECT_EQ(last->shownStars(), DataMgr::Instance().GetSong(kRows)->star);
  EXPECT_TRUE(last->rotateTween && last->rotateTween->IsActive());
  EXPECT_EQ(ui->listOrder.back(), last);  // the order stays the one made at the start
  ExpectItemsInViewRight();
  EXPECT_LE(mostObjects, 12);
}

// The language switched while the list glides: the items in view, and those that come into view
// after, show the right songs, stars and locks, their labels in Chinese; then back at the top.
TEST_F(LongSongListTest, ItemsShowTheirSongsAfterALanguageSwitchInTheMiddleOfAFling) {
  UIMain* ui = UIMain::Instance();
  for (int i = 0; i < 200 && View()->firstRow() < kRows / 2; ++i) Flick(true);
  Flick(true, 0);  // still gliding when the settings open
  ASSERT_GT(std::fabs(Scroll()->velocity().y), 0.0f);
  ASSERT_TRUE(tapper->Tap(ui->settingBtn->gameObject()));
  ASSERT_TRUE(Until([] { return Open("UISetting") && UISetting::Instance()->hasOpen; }, 5));
  host->RunFrames(30);
  ASSERT_TRUE(tapper->Tap(UISetting::Instance()->langBtn->gameObject()));
  host->RunFrames(10);
  ASSERT_EQ(RefLanguage::CurLang(), SystemLanguage::ChineseSimplified);
  ASSERT_TRUE(tapper->Tap(UISetting::Instance()->closeBtn->gameObject()));
  ASSERT_TRUE(Until([] { return Open("UIMain") && UIMain::Instance()->hasOpen; }, 5));
  host->RunFrames(60);
  EXPECT_GE(View()->firstRow(), kRows / 2);  // the list kept its place
  ExpectItemsInViewRight();
  for (int i = 0; i < 4; ++i) Flick(i % 2 == 0);
  ExpectItemsInViewRight();
  for (int i = 0; i < 200 && View()->firstRow() > 0; ++i) Flick(false);
  host->RunFrames(120);
  EXPECT_EQ(View()->firstRow(), 0);
  EXPECT_NEAR(Scroll()->verticalNormalizedPosition(), 1.0f, 1e-3);
  ExpectItemsInViewRight();
  EXPECT_LE(mostObjects, 12);
}

// The list at its top, its middle, around a 500-character title and at its end, drawn
// (build/ui_songlist_top.png, _middle.png, _long.png, _end.png): every card wholly in view has its
// song's name drawn, and only what is in view is.
TEST_F(LongSongListTest, TheListDrawsItsTopMiddleAndEndAlike) {
  engine::OffscreenView view;
  std::string err;
  ASSERT_TRUE(view.Open(540, 960, &err)) << err;
  host->RunFrames(30);
  std::vector<int> draws;
  int longTitle = 0;  // the row of song 400, whose title is 500 characters long
  while (UIMain::Instance()->listOrder[size_t(longTitle)]->index != 400) ++longTitle;
  const std::pair<const char*, int> places[] = {
      {"top", 0}, {"middle", kRows / 2}, {"long", longTitle - 1}, {"end", kRows - 1}};
  for (auto [name, row] : places) {
    SCOPED_TRACE(name);
    View()->ScrollTo(row);
    host->RunFrames(30);
    ASSERT_TRUE(view.SaveScreenshot(std::string(TILTRUN_BINARY_DIR) + "/ui_songlist_" + name + ".png", &err)) << err;
    engine::Pixels img = view.Capture();
    draws.push_back(view.stats().drawCalls);
    ExpectItemsInViewRight();
    auto* mask =
        UIMain::Instance()->transform()->Find("song/lst/view")->gameObject()->GetComponent<engine::RectTransform>();
    engine::Vec2 m[4];
    mask->GetWorldCorners(m);
    int cards = 0;
    for (int r = View()->firstRow(); r <= View()->lastRow(); ++r) {
      auto* label = UIMain::Instance()->listOrder[size_t(r)]->songTxt.get();
      engine::Vec2 c[4];
      label->rectTransform()->GetWorldCorners(c);
      if (c[0].y < m[0].y || c[2].y > m[2].y) continue;  // not wholly in view
      ++cards;
      int ink = 0;  // the name's dark violet on the cream card
      for (int y = int(c[0].y); y < int(c[2].y); ++y)
        for (int x = int(c[0].x); x < int(c[2].x); ++x) ink += img.At(x, y)[0] < 110;
      EXPECT_GT(ink, 40) << "row " << r << ": no name drawn";
    }
    EXPECT_GE(cards, 3);
  }
  for (int d : draws) EXPECT_LE(d, 60);  // a thousand cards drawn were over 2,000
}

}  // namespace
