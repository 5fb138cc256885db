// Whole runs through the binary: `tiltrun play` on a real MP3 and note file, with the bot.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "engine/core/BuildPaths.h"
#include "tests/game/songs_fixtures.h"
#include "tests/support/EngineFixture.h"

namespace {

struct PlayResult {
  int exitCode = -1;
  std::string out, err;
  nlohmann::json json;
};

// Starts `tiltrun play --headless ARGS`; Finish() waits for it. Runs whose songs come from files
// get a catalog URL that leads nowhere, so the menu music never asks whatever server happens to
// listen where the shipped song table points.
class PlayRun {
 public:
  PlayRun(const std::string& args, const std::string& errFile) : errFile_(errFile) {
    std::string cmd = std::string(TILTRUN_BINARY_DIR) + "/tiltrun play --headless ";
    if (args.find("--catalog-url") == std::string::npos) cmd += "--catalog-url file:///nonexistent-catalog ";
    cmd += args + " 2>" + errFile;
    pipe_ = popen(cmd.c_str(), "r");
  }
  PlayResult Finish() {
    PlayResult r;
    if (!pipe_) return r;
    char buf[4096];
    while (size_t n = std::fread(buf, 1, sizeof buf, pipe_)) r.out.append(buf, n);
    int status = pclose(pipe_);
    pipe_ = nullptr;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = songtest::ReadFile(errFile_);
    auto line = r.out.substr(0, r.out.find('\n'));
    r.json = nlohmann::json::parse(line, nullptr, false);
    return r;
  }

 private:
  std::string errFile_;
  FILE* pipe_ = nullptr;
};

class PlayCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testsupport::MakeTempDir("play");
    std::vector<float> times;
    for (float t = 1.0f; t < 98.0f; t += 1.1f) times.push_back(t);
    songtest::WriteFile(dir + "/Tune.mp3", songtest::MakeMp3(100.0).bytes);
    songtest::WriteFile(dir + "/Tune.mid", songtest::MakeNotes(times));
    files = "--mp3 " + dir + "/Tune.mp3 --mid " + dir + "/Tune.mid --seed 3";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  PlayResult Play(const std::string& args) { return PlayRun(args, dir + "/stderr.txt").Finish(); }
  std::string dir, files;
};

// No ".part" file, in a data folder that exists.
::testing::AssertionResult NoTemporaryFiles(const std::string& data) {
  std::vector<std::string> names = songtest::List(data);
  if (names.empty()) return ::testing::AssertionFailure() << data << " is empty or missing";
  for (const std::string& f : names)
    if (f.ends_with(".part")) return ::testing::AssertionFailure() << "left behind: " << f;
  return ::testing::AssertionSuccess();
}

TEST_F(PlayCommandTest, TheBotFinishesRevivesOnceOrEndsInGameOver) {
  struct Case {
    const char* mode;
    int crashes, revives;
    bool finished;
  };
  for (Case c : {Case{"", 0, 0, true}, Case{"=crash-once", 1, 1, true}, Case{"=crash-twice", 2, 1, false}}) {
    std::string data = dir + "/data" + c.mode;
    PlayResult r = Play(files + " --data-dir " + data + " --autoplay" + c.mode);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    ASSERT_TRUE(r.json.is_object()) << r.out;
    const auto& j = r.json;
    EXPECT_EQ(j["song"], "Tune");
    EXPECT_NEAR(j["length"].get<double>(), 100.0, 1e-3);
    EXPECT_EQ(j["crashes"], c.crashes) << c.mode;
    EXPECT_EQ(j["revives"], c.revives) << c.mode;
    EXPECT_EQ(j["finished"], c.finished) << c.mode;
    EXPECT_EQ(j["obstacles"].get<int>(), j["notes"].get<int>() - 2);  // first and last get none
    if (c.finished) {
      // The timeline ends within one fixed step of the song.
      EXPECT_NEAR(j["curTimeMusic"].get<double>(), j["length"].get<double>(), 0.02 + 1e-4) << c.mode;
      EXPECT_EQ(j["stars"], 3);
    } else {
      EXPECT_LT(j["curTimeMusic"].get<double>(), 100.0);
    }
    // Headless the game clock leads and the null device starts the song with the frame after the
    // tap: the music trails the timeline by one fixed step and part of a frame, never more.
    EXPECT_NEAR(j["audioTime"].get<double>(), j["curTimeMusic"].get<double>(), 0.04) << c.mode;
    EXPECT_GT(j["maxSyncError"].get<double>(), 0.0) << c.mode;
    EXPECT_LT(j["maxSyncError"].get<double>(), 0.04) << c.mode;
    EXPECT_EQ(j["underruns"], 0) << c.mode;
    // The song went through the cache like one from the song list.
    EXPECT_TRUE(std::filesystem::exists(data + "/Tune.mp3"));
    EXPECT_TRUE(std::filesystem::exists(data + "/Tune.bin"));
  }
}

// A song longer than ten minutes plays to its end headless, on the run-up that reaches its start.
TEST_F(PlayCommandTest, ALongSongPlaysToItsEnd) {
  std::vector<float> times;
  for (float t = 1.0f; t < 718.0f; t += 3.1f) times.push_back(t);
  songtest::WriteFile(dir + "/Long.mp3", songtest::MakeMp3(720.0, 8000, 1).bytes);
  songtest::WriteFile(dir + "/Long.mid", songtest::MakeNotes(times));
  PlayResult r = Play("--mp3 " + dir + "/Long.mp3 --mid " + dir + "/Long.mid --seed 3 --data-dir " + dir + "/long");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  ASSERT_TRUE(r.json.is_object()) << r.out;
  EXPECT_EQ(r.json["crashes"], 0);
  EXPECT_EQ(r.json["finished"], true);
  EXPECT_NEAR(r.json["length"].get<double>(), 720.0, 0.2);
  EXPECT_NEAR(r.json["curTimeMusic"].get<double>(), r.json["length"].get<double>(), 0.02 + 1e-4);
}

TEST_F(PlayCommandTest, BadFilesSayWhatWentWrong) {
  songtest::WriteFile(dir + "/Text.mp3", "not audio at all");
  songtest::WriteFile(dir + "/Page.mid", "<!DOCTYPE html><html><body>Sign in to continue</body></html>");
  songtest::WriteFile(dir + "/Empty.mid", "");
  struct Case {
    std::string mp3, mid, said, notCached;
  };
  const Case cases[] = {
      {"Text.mp3", "Tune.mid", "audio download of Text failed", "Text.mp3"},
      {"Missing.mp3", "Tune.mid", "no file", "Missing.mp3"},
      // Not a run with no obstacles and three stars: a note file the game cannot use is an error.
      {"Tune.mp3", "Page.mid", "note download of Tune failed", "Tune.bin"},
      {"Tune.mp3", "Empty.mid", "note download of Tune failed", "Tune.bin"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mp3 + " " + c.mid);
    const std::string data = dir + "/d" + std::to_string(++n);
    PlayResult r = Play("--mp3 " + dir + "/" + c.mp3 + " --mid " + dir + "/" + c.mid + " --data-dir " + data);
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(data + "/" + c.notCached));
  }
  EXPECT_EQ(Play("--mid " + dir + "/Tune.mid").exitCode, 2);
}

// The files given are the files played: another note file of the same name replaces the cached
// one, and a file named like a song of the table never takes that song's place in the cache.
TEST_F(PlayCommandTest, TheGivenFilesArePlayedWhateverTheCacheHolds) {
  const std::string data = dir + "/data";
  std::filesystem::create_directories(dir + "/other");
  songtest::WriteFile(dir + "/Short.mp3", songtest::MakeMp3(20.0, 22050, 1).bytes);
  songtest::WriteFile(dir + "/Short.mid", songtest::MakeNotes({2.0f, 4.0f, 6.0f, 8.0f, 10.0f, 12.0f}));
  songtest::WriteFile(dir + "/other/Short.mid", songtest::MakeNotes({3.0f, 6.0f, 9.0f}));
  songtest::WriteFile(dir + "/NeonDrift.mp3", songtest::MakeMp3(20.0, 22050, 1).bytes);
  struct Case {
    std::string mp3, mid;
    size_t notes;
    std::string cachedAs;
  };
  const Case cases[] = {
      {"Short.mp3", "Short.mid", 6, "Short"},
      {"Short.mp3", "other/Short.mid", 3, "Short"},
      {"Short.mp3", "Short.mid", 6, "Short"},
      {"NeonDrift.mp3", "other/Short.mid", 3, "NeonDrift-file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mp3 + " " + c.mid);
    PlayResult r = Play("--mp3 " + dir + "/" + c.mp3 + " --mid " + dir + "/" + c.mid + " --data-dir " + data);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.json["notes"].get<size_t>(), c.notes) << r.out;
    EXPECT_EQ(songtest::ReadFile(data + "/" + c.cachedAs + ".bin"), songtest::ReadFile(dir + "/" + c.mid));
  }
  // Song 1 of the table is NeonDrift: its cache entry was never written by the files above.
  EXPECT_FALSE(std::filesystem::exists(data + "/NeonDrift.mp3"));
  EXPECT_FALSE(std::filesystem::exists(data + "/NeonDrift.bin"));
}

// Songs of the shipped table, from a catalog served by the test. NeonDrift is song 1.
class PlayFromServerTest : public PlayCommandTest {
 protected:
  void SetUp() override {
    PlayCommandTest::SetUp();
    std::vector<float> times;
    for (float t = 1.0f; t < 19.0f; t += 1.3f) times.push_back(t);
    server.Put("NeonDrift.mp3", songtest::MakeMp3(20.0, 22050, 1).bytes);
    server.Put("NeonDrift.bin", songtest::MakeNotes(times));
    server.Put("remote_config.json", "{}");
  }
  songtest::SongServer server;
};

TEST_F(PlayFromServerTest, ASlowDownloadIsWaitedForAndTheRunPlays) {
  // Three seconds for each file: far longer than a fast machine takes for every frame of a run.
  PlayResult r = Play("--song 1 --catalog-url " + server.Base("slow") + " --data-dir " + dir + "/data");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_TRUE(r.json.is_object()) << r.out;
  EXPECT_EQ(r.json["song"], "NeonDrift");
  EXPECT_EQ(r.json["finished"], true);
  EXPECT_GT(r.json["obstacles"].get<int>(), 5);
  EXPECT_EQ(server.Hits("/slow/NeonDrift.mp3"), 1);
  EXPECT_EQ(server.Hits("/slow/NeonDrift.bin"), 1);
  // The remote configuration lies beside the songs, so it moves with the catalog too.
  EXPECT_EQ(server.Hits("/slow/remote_config.json"), 1);
}

// A run that cannot start says why and exits with 1; an exit while a download runs leaves no
// temporary file in the cache.
TEST_F(PlayFromServerTest, ARunThatCannotStartExitsNonZeroWithTheReason) {
  struct Case {
    std::string args, said;
  };
  const Case cases[] = {
      // Both files fail; whichever fails first is the reason given.
      {"--song 1 --catalog-url " + server.Base("404"), " download of NeonDrift failed"},
      {"--song 1 --catalog-url " + server.Base("stall") + " --frames 90", "did not start: still downloading"},
      {"--song 99", "the song table has no song 99"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const std::string data = dir + "/d" + std::to_string(++n);
    PlayResult r = Play(c.args + " --data-dir " + data);
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_TRUE(NoTemporaryFiles(data));
    EXPECT_FALSE(std::filesystem::exists(data + "/NeonDrift.mp3"));
  }
  EXPECT_GE(server.Hits("/stall/NeonDrift.mp3"), 1);
}

// The song list's menu music is still downloading when the game is closed.
TEST_F(PlayFromServerTest, AnExitWhileTheMenuMusicDownloadsLeavesNoTemporaryFile) {
  const std::string data = dir + "/data";
  const std::string cmd = std::string(TILTRUN_BINARY_DIR) + "/tiltrun --headless --frames 120 --catalog-url " +
                          server.Base("stall") + " --data-dir " + data + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_TRUE(NoTemporaryFiles(data));
}

// Ten games on one data folder at once, each downloading while the next ones start (and sweep
// the cache for leftovers) and all of them writing progress to the one database.
TEST_F(PlayFromServerTest, TenRunsOnOneDataFolderAllFinish) {
  const std::string data = dir + "/shared";
  std::vector<std::unique_ptr<PlayRun>> runs;
  for (int i = 0; i < 10; ++i) {
    runs.push_back(
        std::make_unique<PlayRun>("--song 1 --seed 5 --catalog-url " + server.Base("slow") + " --data-dir " + data,
                                  dir + "/err" + std::to_string(i) + ".txt"));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE("run " + std::to_string(i));
    PlayResult r = runs[i]->Finish();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(r.json.is_object()) << r.out;
    EXPECT_EQ(r.json["finished"], true);
    EXPECT_EQ(r.err.find("database is locked"), std::string::npos) << r.err;
  }
  EXPECT_TRUE(NoTemporaryFiles(data));
}

}  // namespace
