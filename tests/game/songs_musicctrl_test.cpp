// MusicCtrl with its scene data, a real HTTP server on 127.0.0.1 and real song files: note
// thinning, the menu music, the switches, the download and load join the song list drives, and
// playback.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/core/BuildPaths.h"
#include "engine/core/Log.h"
#include "engine/host/HeadlessHost.h"
#include "engine/net/WebRequest.h"
#include "game/base/Send.h"
#include "game/data/DataMgr.h"
#include "game/data/LocalSave.h"
#include "game/notes/NoteFilter.h"
#include "game/songs/MusicCtrl.h"
#include "game/songs/SongFileName.h"
#include "game/songs/TimeCtrl.h"
#include "game/tables/RefSong.h"
#include "tests/game/songs_fixtures.h"
#include "tests/support/EngineFixture.h"

namespace {

using namespace songtest;
namespace fs = std::filesystem;

std::vector<float> Times(const NoteList& notes) {
  std::vector<float> t;
  for (const NoteData& n : notes) t.push_back(n.timeAppear);
  return t;
}

// Only the first member of each NoteData is given, and the rest keep their defaults. Times reads
// that value back as timeAppear, so a list built here can be compared with plain floats.
NoteList Notes(const std::vector<float>& times) {
  NoteList list;
  for (float t : times) list.push_back(NoteData{t});
  return list;
}

TEST(NoteFilter, KeepsNotesAtLeastTheGapBeforeTheNextKeptOne) {
  struct Case {
    std::vector<float> in, out;
  };
  const Case cases[] = {
      {{0.0f, 0.5f, 1.0f, 2.0f}, {0.0f, 1.0f, 2.0f}},
      {{1.0f, 1.3f, 1.6f, 1.9f}, {1.0f, 1.9f}},
      {{}, {}},
      {{3.0f}, {3.0f}},
      {{0.0f, 0.8f}, {0.0f, 0.8f}},  // exactly the gap stays
      {{0.0f, 0.79f}, {0.79f}},      // the later note of a close pair survives
      {{1.0f, 1.0f, 1.0f}, {1.0f}},
      {{0.0f, 0.4f, 0.8f, 1.2f, 1.6f}, {0.0f, 0.8f, 1.6f}},
  };
  for (const Case& c : cases) {
    NoteList notes = Notes(c.in);
    FilterNotes(notes, MusicCtrl::kMinNoteGap);
    EXPECT_EQ(Times(notes), c.out) << ::testing::PrintToString(c.in);
  }
}

// MusicCtrl as the menu scene configures it, beside a routine host and the timeline, with a song
// table whose links point at the test's server.
class MusicCtrlTest : public testsupport::EngineTest {
 protected:
  // The base SetUp has to come first, because the directories used below come from it. The scene
  // is only written here, not loaded, so that a test can still change settings, cache files or
  // song rows before MusicCtrl exists.
  void SetUp() override {
    EngineTest::SetUp();
    fs::create_directories(resourcesDir + "/Sound");
    fs::copy_file(std::string(TILTRUN_SOURCE_DIR) + "/assets/Resources/Sound/click.mp3",
                  resourcesDir + "/Sound/click.mp3");
    // The MusicCtrl object exactly as the menu scene has it.
    nlohmann::json menu =
        nlohmann::json::parse(ReadFile(std::string(TILTRUN_SOURCE_DIR) + "/assets/Resources/Scenes/Menu.json"));
    nlohmann::json scene = {{"objects", nlohmann::json::array()}};
    scene["objects"].push_back({{"name", "Host"}, {"components", {{{"type", "CoDelegator"}}}}});
    scene["objects"].push_back({{"name", "TimeCtrl"}, {"components", {{{"type", "TimeCtrl"}}}}});
    // The object is taken from the shipped menu scene rather than written out here, so a reference
    // lost from that scene fails these tests.
    for (auto& object : menu["objects"])
      if (object["name"] == "MusicCtrl") scene["objects"].push_back(object);
    Resource("Scenes/Songs.json", scene.dump());
    // The one scene in the build list gets index 0, which is the index Start loads.
    engine::SceneManager::SetBuildScenes({"Scenes/Songs"});

    server.Put("One.mp3", MakeMp3(1.5).bytes);
    // With the minimum gap, these five notes thin to 1.0, 1.9 and 3.0, so a test can tell the
    // thinned list from the raw file.
    server.Put("One.bin", MakeNotes({1.0f, 1.3f, 1.6f, 1.9f, 3.0f}));
    server.Put("Two.mp3", MakeMp3(2.0).bytes);
    server.Put("Two.bin", MakeNotes({0.5f, 1.5f}));
    // The song table is static and outlives a test, so it is emptied before the rows are added and
    // again in TearDown.
    RefSong::cacheMap.Clear();
    AddSong(1, "One");
    AddSong(2, "Two");
    // Each frame holds two samples, one for each channel, hence frames * 2. The peak only rises,
    // so a test that wants to prove silence after a sound has to set it back to zero first.
    device()->SetTap([this](const float* samples, int frames) {
      for (int i = 0; i < frames * 2; ++i) peak = std::max(peak, std::fabs(samples[i]));
    });
  }
  void TearDown() override {
    // The tap's lambda holds this fixture's pointer, so it is removed before the fixture goes
    // away.
    device()->SetTap(nullptr);
    RefSong::cacheMap.Clear();
    EngineTest::TearDown();
    Send::Instance().broadcastTable.clear();
  }
  // The route picks how the test server answers: "files" serves the file, while tests pass "404"
  // or "slow" to get a failure or a long transfer. Calling it again with the same index replaces
  // the row.
  void AddSong(int index, const std::string& name, const std::string& route = "files") {
    auto row = std::make_shared<RefSong>();
    row->Index = index;
    row->Name = name;
    row->Link = server.Url(route, name + ".mp3");
    RefSong::cacheMap.Set(index, row);
  }
  MusicCtrl* Start() {
    // EXPECT is used because the ASSERT macros return without a value and so can't be used in a
    // function that returns one.
    EXPECT_TRUE(engine::SceneManager::LoadSceneNow(0));
    return MusicCtrl::Instance();
  }
  static engine::NullAudioDevice* device() {
    return dynamic_cast<engine::NullAudioDevice*>(engine::AudioDevice::Current());
  }
  std::string Cache(const std::string& file) const { return dataDir + "/" + file; }

  SongServer server;
  engine::HeadlessHost host;  // installs the null audio device first
  float peak = 0.0f;          // loudest output sample since last reset
};

TEST_F(MusicCtrlTest, TheSceneGivesBothOutputsAndTheClick) {
  // The capture starts before the scene loads, so errors logged while MusicCtrl is created are
  // seen too.
  engine::LogCapture logs;
  MusicCtrl* music = Start();
  ASSERT_TRUE(music->musicSoure && music->soundSoure);
  EXPECT_NE(music->musicSoure.get(), music->soundSoure.get());
  ASSERT_TRUE(music->btnClick);
  EXPECT_EQ(music->btnClick.path, "Sound/click");
  EXPECT_FALSE(logs.Contains(engine::LogLevel::Error, "MusicCtrl"));
  EXPECT_TRUE(music->IsMusicOn());
  EXPECT_TRUE(music->IsSoundOn());
  EXPECT_EQ(music->LastSong(), 1);

  music->PlayBtnClickSound();
  EXPECT_EQ(music->soundSoure->clip(), music->btnClick.ptr);
  EXPECT_TRUE(music->soundSoure->isPlaying());
  // The click reaches the tap only when frames are run, so the peak is read after them.
  host.RunFrames(2);
  EXPECT_GT(peak, 0.05f);  // heard

  music->SetIsSoundOn(false);
  // The default of -1 tells a stored 0 from a key that was never written.
  EXPECT_EQ(LocalSave::GetInt("SOUND", -1), 0);
  EXPECT_EQ(music->soundSoure->volume(), 0.0f);
  peak = 0.0f;
  music->PlayBtnClickSound();
  host.RunFrames(2);
  EXPECT_EQ(peak, 0.0f);
}

TEST_F(MusicCtrlTest, MusicStoredOffIsSilentFromCreationUntilSwitchedOn) {
  // The setting is written before Start because the test is about the volume MusicCtrl has from
  // its creation.
  LocalSave::SetInt("MUSIC", 0);
  MusicCtrl* music = Start();
  EXPECT_EQ(music->musicSoure->volume(), 0.0f);
  EXPECT_EQ(music->soundSoure->volume(), 1.0f);
  EXPECT_FALSE(music->IsMusicOn());

  music->InitSong();
  // Muted music still plays, at volume zero. That is why switching it on below is heard without
  // another InitSong.
  ASSERT_TRUE(RunUntil(host, [&] { return music->musicSoure->isPlaying(); }));
  host.RunFrames(10);
  EXPECT_EQ(peak, 0.0f);

  music->SetIsMusicOn(true);
  EXPECT_EQ(LocalSave::GetInt("MUSIC", -1), 1);
  EXPECT_EQ(music->musicSoure->volume(), 1.0f);
  host.RunFrames(10);
  EXPECT_GT(peak, 0.1f);
}

// A switch holds 0 or 1. Anything else in the settings file reads as off, as the switch's own
// property reads it, and never becomes a volume (a negative one, or seven times too loud).
TEST_F(MusicCtrlTest, ASwitchOutOfRangeIsOffWithAWarning) {
  // One value below the range and one above it: a check for zero alone, or for negative numbers
  // alone, would let one of them through.
  LocalSave::SetInt("MUSIC", -3);
  LocalSave::SetInt("SOUND", 7);
  engine::LogCapture logs;
  MusicCtrl* music = Start();
  EXPECT_EQ(music->musicSoure->volume(), 0.0f);
  EXPECT_EQ(music->soundSoure->volume(), 0.0f);
  EXPECT_FALSE(music->IsMusicOn());
  EXPECT_FALSE(music->IsSoundOn());
  EXPECT_TRUE(logs.Contains(engine::LogLevel::Warning, "\"MUSIC\" holds -3"));
  EXPECT_TRUE(logs.Contains(engine::LogLevel::Warning, "\"SOUND\" holds 7"));
}

TEST_F(MusicCtrlTest, AFirstStartPlaysSongOneLoopingAndEveryOpeningRestartsIt) {
  MusicCtrl* music = Start();
  music->InitSong();  // no "LASTSONG" stored
  ASSERT_TRUE(RunUntil(host, [&] { return music->musicSoure->isPlaying(); }));
  ASSERT_NE(music->songClip, nullptr);
  EXPECT_EQ(music->songClip->name(), "One");
  EXPECT_EQ(music->songClip->samples(), MakeMp3(1.5).frames);
  EXPECT_EQ(music->musicSoure->clip(), music->songClip);
  EXPECT_TRUE(music->musicSoure->loop());
  EXPECT_EQ(ReadFile(Cache("One.mp3")), MakeMp3(1.5).bytes);  // fetched into the cache
  EXPECT_EQ(server.Hits("/files/One.mp3"), 1);
  EXPECT_EQ(server.Hits("/files/Two.mp3"), 0);
  EXPECT_EQ(music->songLoadState, DlState::Progress);  // menu music is not a song load

  host.RunFrames(120);  // two seconds: past the end, so it has looped
  EXPECT_TRUE(music->musicSoure->isPlaying());
  // The 1.5 second clip has wrapped round after two seconds, so the position is somewhere near
  // 0.5. It must be above 0.2 here, or the check for a restart below could pass without one.
  const float before = music->musicSoure->time();
  EXPECT_GT(before, 0.2f);
  music->InitSong();  // the song list opens again: from the cache, from the start
  // The source was already playing, so isPlaying can't show the restart; the position falling back
  // below its earlier value does.
  ASSERT_TRUE(RunUntil(host, [&] { return music->musicSoure->time() < before; }));
  EXPECT_LT(music->musicSoure->time(), 0.2f);
  EXPECT_TRUE(music->musicSoure->isPlaying());
  EXPECT_EQ(server.Hits("/files/One.mp3"), 1);
}

TEST_F(MusicCtrlTest, AFailedMenuDownloadLeavesTheMenuSilent) {
  AddSong(1, "One", "404");
  MusicCtrl* music = Start();
  music->InitSong();
  // Waiting for the request to reach the server proves the download was tried. The frames after it
  // give the failure time to arrive, so the silence is not just an early look.
  ASSERT_TRUE(RunUntil(host, [&] { return server.Hits("/404/One.mp3") == 1; }));
  host.RunFrames(30);
  EXPECT_FALSE(music->musicSoure->isPlaying());
  EXPECT_EQ(music->songClip, nullptr);
  // The settings file may be there, but no song file or partial download. The message's front() is
  // evaluated only when the check fails, and the list then has at least one entry.
  EXPECT_TRUE(List(dataDir).empty() || List(dataDir) == std::vector<std::string>{"prefs.json"})
      << List(dataDir).front();
}

// The song list's part in starting a song, step for step: both downloads, their join, both loads
// (notes first), their join. Counts the runs it would start and the errors it would show.
struct SongStart {
  // Not owned. The callbacks passed to MusicCtrl capture this object's address, so it must stay
  // alive until its downloads and loads have finished.
  MusicCtrl* m;
  std::string name;
  int index = 0;
  bool holdNotes = false;  // leave the note load for the test to start
  int runs = 0, errors = 0;
  // Each flag lets its step through once: the download join, the load join and the error report.
  // Two failing downloads therefore count as one error.
  bool isDlSuccess = false, isLoadSuccess = false, isError = false;
  std::shared_ptr<NoteList> notesAtRun;
  std::shared_ptr<engine::AudioClip> clipAtRun;

  void Play(const std::string& linkMp3, const std::string& linkBin) {
    isDlSuccess = isError = false;
    // Both states are reset before either call, because a cached file completes inside its call.
    // With both files cached, the audio callback sees the notes still in progress and does
    // nothing, and the notes callback then makes the join. A Success left from the previous song
    // would make the audio join too early.
    m->songDlState = m->binDlState = DlState::Progress;
    m->DownLoadSong(
        linkMp3, name,
        [this] {
          m->songDlState = DlState::Success;
          if (m->binDlState == DlState::Success) DlSuccess();
        },
        [this] {
          m->songDlState = DlState::Error;
          Error();
        });
    m->DownLoadBin(
        linkBin, name,
        [this] {
          m->binDlState = DlState::Success;
          if (m->songDlState == DlState::Success) DlSuccess();
        },
        [this] {
          m->binDlState = DlState::Error;
          Error();
        });
  }
  void DlSuccess() {
    if (isDlSuccess) return;
    isDlSuccess = true;
    // The choice is stored only once both files are there, so a failed download leaves the
    // previous last song in place.
    m->SetLastSong(index);
    isLoadSuccess = false;
    // Both load states go back to Progress before either load starts. Otherwise the previous
    // song's Success would let the first finished load start the run with the other half still
    // belonging to that song.
    m->songLoadState = m->binLoadState = DlState::Progress;
    if (!holdNotes) LoadNotes();
    m->LoadSong(
        name,
        [this](std::shared_ptr<engine::AudioClip> clip) {
          // This stores the clip and sets songLoadState, which the note callback reads. Whichever
          // load finishes second finds the other's state at Success and starts the run.
          m->OnLoadSongComplete(clip);
          if (m->binLoadState == DlState::Success) LoadSuccess();
          else if (m->binLoadState == DlState::Error) Error();
        },
        [this] { Error(); });
  }
  // Called from DlSuccess, or by the test itself when holdNotes is set, which lets a test fix the
  // order in which the two loads finish.
  void LoadNotes() {
    m->LoadBin(
        name,
        [this](const std::vector<std::uint8_t>& bytes) {
          m->OnLoadBinComplete(bytes);
          if (m->songLoadState == DlState::Success) LoadSuccess();
          else if (m->songLoadState == DlState::Error) Error();
        },
        [this] { Error(); });
  }
  void LoadSuccess() {
    if (isLoadSuccess) return;
    isLoadSuccess = true;
    ++runs;
    // The shared pointers are copied at the moment of the run, so a later load that replaces
    // MusicCtrl's notes or clip doesn't change what the run is seen to have started with.
    notesAtRun = m->noteDatas;
    clipAtRun = m->songClip;
  }
  void Error() {
    if (isError) return;
    isError = true;
    ++errors;
  }
};

TEST_F(MusicCtrlTest, DownloadAndLoadJoinWithFilesCachedOrNot) {
  struct Case {
    const char* label;
    bool mp3Cached, binCached;
    const char* mp3Route;
    bool runs;
  };
  const Case cases[] = {
      {"notes cached, audio fetched", false, true, "files", true},
      {"audio cached, notes fetched", true, false, "files", true},
      {"both fetched", false, false, "files", true},
      {"audio answers 404", false, false, "404", false},
      {"audio cut mid-body", false, true, "cut", false},
  };
  MusicCtrl* music = Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The previous case's files are removed so that each case starts with just the cache its flags
    // ask for; the settings file stays.
    for (const std::string& f : List(dataDir))
      if (f.starts_with("One")) fs::remove(Cache(f));
    if (c.mp3Cached) WriteFile(Cache("One.mp3"), MakeMp3(1.5).bytes);
    if (c.binCached) WriteFile(Cache("One.bin"), MakeNotes({1.0f, 1.3f, 1.6f, 1.9f, 3.0f}));
    SongStart start{music, "One", 1};
    // Song 2 is stored first so that the outcome shows: a run changes it to 1, and a failed start
    // must leave it at 2.
    music->SetLastSong(2);
    music->Stop();
    // The notes always come from the working route, so in the failing cases the audio alone is at
    // fault.
    start.Play(server.Url(c.mp3Route, "One.mp3"), server.Url("files", "One.bin"));
    // A cached file completes inside the call; a fetched one never does.
    EXPECT_EQ(music->songDlState, c.mp3Cached ? DlState::Success : DlState::Progress);
    EXPECT_EQ(music->binDlState, c.binCached ? DlState::Success : DlState::Progress);
    // Waiting for either outcome lets an unexpected error fail the checks below instead of running
    // into the wait's time limit.
    ASSERT_TRUE(RunUntil(host, [&] { return start.runs + start.errors > 0; }));
    // The other file's download may still be on its way when one fails; it finishes (or fails)
    // on its own, and only then is its temporary file gone.
    ASSERT_TRUE(RunUntil(host, [] { return engine::WebRequest::ActiveCount() == 0; }));
    // A few more frames give a second run or a second error the chance to show up in the counts.
    host.RunFrames(5);
    if (!c.runs) {
      EXPECT_EQ(start.errors, 1);
      EXPECT_EQ(start.runs, 0);
      EXPECT_EQ(music->songDlState, DlState::Error);
      EXPECT_EQ(music->LastSong(), 2);
      // A file present under this name is taken as complete without asking the server, so a failed
      // or cut download must not leave one behind.
      EXPECT_FALSE(fs::exists(Cache("One.mp3")));
      for (const std::string& f : List(dataDir)) EXPECT_EQ(f.find(".part"), std::string::npos) << f;
      continue;
    }
    EXPECT_EQ(start.runs, 1);
    EXPECT_EQ(start.errors, 0);
    EXPECT_EQ(music->LastSong(), 1);
    EXPECT_EQ(ReadFile(Cache("One.mp3")), MakeMp3(1.5).bytes);
    EXPECT_EQ(ReadFile(Cache("One.bin")), MakeNotes({1.0f, 1.3f, 1.6f, 1.9f, 3.0f}));
    EXPECT_EQ(music->songLoadState, DlState::Success);
    EXPECT_EQ(music->binLoadState, DlState::Success);
    EXPECT_FLOAT_EQ(music->GetLength(), 1.5f);
    EXPECT_EQ(Times(*music->noteDatas), (std::vector<float>{1.0f, 1.9f, 3.0f}));  // thinned
    // Comparing the pointers, not the contents, shows that both objects hold the same list.
    EXPECT_EQ(TimeCtrl::Instance()->noteDatas, music->noteDatas);                 // shared, not copied
    // Ready to play from the start, not playing.
    EXPECT_EQ(music->musicSoure->clip(), music->songClip);
    EXPECT_FALSE(music->musicSoure->isPlaying());
    EXPECT_FALSE(music->musicSoure->loop());
  }
}

TEST_F(MusicCtrlTest, BothFilesCachedCompleteInsideTheCalls) {
  WriteFile(Cache("Two.mp3"), MakeMp3(2.0).bytes);
  WriteFile(Cache("Two.bin"), MakeNotes({0.5f, 1.5f}));
  MusicCtrl* music = Start();
  int done = 0;
  // Nothing is served at this address and no frame is run before the check, so the callback can
  // only have come from the cached file, inside the call.
  music->DownLoadSong(
      "http://127.0.0.1:1/never", "Two", [&] { ++done; }, nullptr);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(music->songDlState, DlState::Success);
  music->DownLoadBin(
      "http://127.0.0.1:1/never", "Two", [&] { ++done; }, nullptr);
  EXPECT_EQ(done, 2);
  EXPECT_EQ(music->binDlState, DlState::Success);
  EXPECT_EQ(server.Hits("/files/Two.mp3") + server.Hits("/files/Two.bin"), 0);
}

TEST_F(MusicCtrlTest, ASecondSongWaitsForItsOwnNotes) {
  WriteFile(Cache("Two.mp3"), MakeMp3(2.0).bytes);
  WriteFile(Cache("Two.bin"), MakeNotes({0.5f, 1.5f}));
  MusicCtrl* music = Start();
  SongStart first{music, "One", 1};
  first.Play(server.Url("files", "One.mp3"), server.Url("files", "One.bin"));
  ASSERT_TRUE(RunUntil(host, [&] { return first.runs == 1; }));
  // Holding the first list keeps it alive, so its address can't be reused and the pointer
  // comparisons below stay meaningful.
  const std::shared_ptr<NoteList> firstNotes = music->noteDatas;
  ASSERT_EQ(music->binLoadState, DlState::Success);

  // The second song's audio loads while the first song's notes are still the loaded ones.
  SongStart second{music, "Two", 2};
  second.holdNotes = true;
  music->Stop();
  // Both files are cached, so the download join happens inside Play and the audio load is already
  // under way when it returns.
  second.Play(server.Url("files", "Two.mp3"), server.Url("files", "Two.bin"));
  ASSERT_TRUE(RunUntil(host, [&] { return music->songLoadState == DlState::Success; }));
  host.RunFrames(5);
  EXPECT_EQ(music->binLoadState, DlState::Progress);
  EXPECT_EQ(second.runs, 0) << "the audio alone started the run on the first song's notes";
  EXPECT_EQ(music->noteDatas, firstNotes);
  EXPECT_FLOAT_EQ(music->GetLength(), 2.0f);

  second.LoadNotes();
  ASSERT_TRUE(RunUntil(host, [&] { return second.runs == 1; }));
  EXPECT_EQ(Times(*second.notesAtRun), (std::vector<float>{0.5f, 1.5f}));
  EXPECT_NE(second.notesAtRun, firstNotes);
  EXPECT_EQ(second.clipAtRun->name(), "Two");
  EXPECT_EQ(TimeCtrl::Instance()->noteDatas, music->noteDatas);
  EXPECT_EQ(music->LastSong(), 2);
}

TEST_F(MusicCtrlTest, AChosenSongTakesOverFromMenuMusicStillLoading) {
  WriteFile(Cache("Two.mp3"), MakeMp3(2.0).bytes);
  WriteFile(Cache("Two.bin"), MakeNotes({0.5f, 1.5f}));
  MusicCtrl* music = Start();
  music->InitSong();  // song 1 is on its way from the server
  SongStart start{music, "Two", 2};
  music->Stop();
  start.Play(server.Url("files", "Two.mp3"), server.Url("files", "Two.bin"));
  ASSERT_TRUE(RunUntil(host, [&] { return start.runs == 1; }));
  // Another second of frames gives a late arrival from the menu's download the chance to replace
  // the clip or start playing.
  host.RunFrames(60);
  EXPECT_EQ(music->songClip->name(), "Two");
  EXPECT_FALSE(music->musicSoure->isPlaying());
  // The menu's download was dropped when the other song was chosen, so its file never reaches the
  // cache.
  EXPECT_FALSE(fs::exists(Cache("One.mp3")));
  for (const std::string& f : List(dataDir)) EXPECT_EQ(f.find(".part"), std::string::npos) << f;
}

// The player picks the very song whose audio the menu music is still fetching (song 1 on a first
// start): the song waits for that download instead of dropping it and fetching the file again, and
// the arrival does not start the menu music over the chosen song.
TEST_F(MusicCtrlTest, AChosenSongJoinsTheMenuMusicDownloadOfItsOwnFile) {
  // The slow route keeps the transfer running long enough for the song to be chosen in the middle
  // of it.
  AddSong(1, "One", "slow");
  MusicCtrl* music = Start();
  music->InitSong();
  host.RunFrames(5);  // the menu download is under way
  SongStart start{music, "One", 1};
  music->Stop();
  start.Play(server.Url("slow", "One.mp3"), server.Url("files", "One.bin"));
  ASSERT_TRUE(RunUntil(host, [&] { return start.runs == 1 || start.errors > 0; }));
  ASSERT_EQ(start.errors, 0);
  host.RunFrames(30);
  // A single request serves both the menu music and the chosen song.
  EXPECT_EQ(server.Hits("/slow/One.mp3"), 1);
  EXPECT_EQ(music->songClip->name(), "One");
  EXPECT_FALSE(music->musicSoure->isPlaying());
  // Menu music loops and a run doesn't, so a loop flag left on would show that the arrival was
  // handled as menu music.
  EXPECT_FALSE(music->musicSoure->loop());
  for (const std::string& f : List(dataDir)) EXPECT_EQ(f.find(".part"), std::string::npos) << f;
}

TEST_F(MusicCtrlTest, UnsafeSongNamesAreRefusedBeforeTheyReachTheDisk) {
  MusicCtrl* music = Start();
  const std::string parent = fs::path(dataDir).parent_path().string();
  // This name leads out of the data directory to a file beside it, so the check at the end can
  // look for exactly that file.
  const std::string escape = "../" + fs::path(dataDir).filename().string() + "-escaped";
  // Too long for the file system once ".mp3" and the download's temporary name are added to it.
  for (const std::string& name :
       {escape, std::string(), std::string("a/b"), std::string("x\ny"), std::string(kMaxSongNameBytes + 1, 'n'),
        std::string(255, 'n'), std::string(300, 'n')}) {
    SCOPED_TRACE(name);
    engine::LogCapture logs;
    int errors = 0, done = 0;
    music->DownLoadSong(
        server.Url("files", "One.mp3"), name, [&] { ++done; }, [&] { ++errors; });
    music->DownLoadBin(
        server.Url("files", "One.bin"), name, [&] { ++done; }, [&] { ++errors; });
    // The refusals are counted before any frame is run: the error callback comes inside the call.
    // The frames afterwards would reveal a download that had started all the same.
    EXPECT_EQ(errors, 2);
    EXPECT_EQ(logs.Count("refused song name"), 2);
    host.RunFrames(20);
    EXPECT_EQ(done, 0);
  }
  EXPECT_EQ(server.Hits("/files/One.mp3") + server.Hits("/files/One.bin"), 0);
  EXPECT_FALSE(fs::exists(parent + "/" + fs::path(dataDir).filename().string() + "-escaped.mp3"));
}

// The longest name accepted fits every file made from it: both cache files and both temporary
// download files.
TEST_F(MusicCtrlTest, TheLongestSongNameDownloadsAndLoads) {
  const std::string name(kMaxSongNameBytes, 'L');
  ASSERT_TRUE(IsSafeSongName(name));
  server.Put(name + ".mp3", MakeMp3(1.5).bytes);
  server.Put(name + ".bin", MakeNotes({0.5f, 1.2f}));
  MusicCtrl* music = Start();
  SongStart start{music, name, 1};
  start.Play(server.Url("files", name + ".mp3"), server.Url("files", name + ".bin"));
  ASSERT_TRUE(RunUntil(host, [&] { return start.runs + start.errors > 0; }));
  EXPECT_EQ(start.runs, 1);
  // The exact listing shows that both cache files got their full names and that no temporary file
  // stayed. The settings file is there because the run stored its last song.
  EXPECT_EQ(List(dataDir), (std::vector<std::string>{name + ".bin", name + ".mp3", "prefs.json"}));
}

TEST_F(MusicCtrlTest, AFailedGenerationIsLoggedAndKeepsTheNotesHeld) {
  MusicCtrl* music = Start();
  auto held = std::make_shared<NoteList>(Notes({2.0f, 4.0f}));
  music->noteDatas = held;
  // Set to Progress so that the Success checked below must come from the call.
  music->binLoadState = DlState::Progress;
  engine::LogCapture logs;
  const std::string garbage = "not a note file";
  music->OnLoadBinComplete(std::span(reinterpret_cast<const std::uint8_t*>(garbage.data()), garbage.size()));
  const std::vector<engine::LogLine> lines = logs.Lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const engine::LogLine& l) { return l.level == engine::LogLevel::Error; }));
  // Notes that can't be read still count as loaded, so a join waiting on them goes ahead with the
  // list already held, which TimeCtrl is given too.
  EXPECT_EQ(music->binLoadState, DlState::Success);
  EXPECT_EQ(music->noteDatas, held);
  EXPECT_EQ(TimeCtrl::Instance()->noteDatas, held);
}

TEST_F(MusicCtrlTest, PlaybackAndTheQueriesOnTheLoadedSong) {
  // Only the audio is cached; the notes are set by hand below, so the percentages don't depend on
  // a note file.
  WriteFile(Cache("Two.mp3"), MakeMp3(2.0).bytes);
  MusicCtrl* music = Start();
  EXPECT_EQ(music->GetLength(), 0.0f);
  EXPECT_EQ(music->LastNotePercent(), 0.0f);  // no notes yet
  EXPECT_FALSE(music->IsLastNote(100.0f));
  bool loaded = false;
  music->LoadSong(
      "Two",
      [&](std::shared_ptr<engine::AudioClip> clip) {
        music->OnLoadSongComplete(clip);
        loaded = true;
      },
      nullptr);
  ASSERT_TRUE(RunUntil(host, [&] { return loaded; }));
  music->noteDatas = std::make_shared<NoteList>(Notes({0.5f, 1.5f}));
  EXPECT_FLOAT_EQ(music->GetPercent(1.0f), 0.5f);
  // The last note is at 1.5 in a clip of 2.0 seconds, which gives 0.75.
  EXPECT_FLOAT_EQ(music->LastNotePercent(), 0.75f);
  EXPECT_FALSE(music->IsLastNote(1.4f));
  // The last note's own time already counts as the last note, while 1.4 just before it does not.
  EXPECT_TRUE(music->IsLastNote(1.5f));

  music->PlaySong();
  host.RunFrames(30);
  EXPECT_TRUE(music->musicSoure->isPlaying());
  // Thirty frames are half a second, and the tolerance of 0.02 leaves room for about one frame.
  EXPECT_NEAR(music->musicSoure->time(), 0.5f, 0.02f);
  music->Stop();
  EXPECT_FALSE(music->musicSoure->isPlaying());
  music->PlayContinueSong(1.25f);
  EXPECT_TRUE(music->musicSoure->isPlaying());
  EXPECT_NEAR(music->musicSoure->time(), 1.25f, 0.001f);
  // Sixty frames from 1.25 would reach 2.25, past the clip's 2.0 seconds.
  host.RunFrames(60);  // runs off the end: no loop in a run
  EXPECT_FALSE(music->musicSoure->isPlaying());
  music->GetDataSongPlayReady();
  EXPECT_NEAR(music->musicSoure->time(), 0.0f, 0.001f);
  EXPECT_FALSE(music->musicSoure->loop());
  // Playback is started again so that Reset has something to stop.
  music->PlaySong();
  music->Reset();
  EXPECT_FALSE(music->musicSoure->isPlaying());
}

TEST_F(MusicCtrlTest, ASongIsActiveExactlyWhenTheProgressStoreHasItsRow) {
  // The path to the packaged assets is set before Init, so that the store starts from the shipped
  // database.
  engine::Application::SetPackagedAssetsPath(TILTRUN_PACKAGE_DIR);
  DataMgr::Instance().Init();
  MusicCtrl* music = Start();
  EXPECT_TRUE(music->IsActive(1));  // the shipped database unlocks songs 1 and 2
  EXPECT_FALSE(music->IsActive(7));
  // Song 7 has no row in this fixture's song table, so its becoming active shows that IsActive
  // asks the progress store and not that table.
  ASSERT_TRUE(DataMgr::Instance().AddSong(7));
  EXPECT_TRUE(music->IsActive(7));
  DataMgr::Instance().Destroy();
}

}  // namespace
