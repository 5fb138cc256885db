// Whole runs through the binary: `tiltrun play` on a real MP3 and note file, with the bot.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/game/songs_fixtures.h"
#include "tests/support/EngineFixture.h"

namespace {

struct PlayResult {
  int exitCode = -1;
  std::string out;
  nlohmann::json json;
};

PlayResult Play(const std::string& args) {
  std::string cmd = std::string(TILTRUN_BINARY_DIR) + "/tiltrun play --headless " + args + " 2>/dev/null";
  PlayResult r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
  int status = pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  auto line = r.out.substr(0, r.out.find('\n'));
  r.json = nlohmann::json::parse(line, nullptr, false);
  return r;
}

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
  std::string dir, files;
};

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
    // The song went through the cache like one from the song list.
    EXPECT_TRUE(std::filesystem::exists(data + "/Tune.mp3"));
    EXPECT_TRUE(std::filesystem::exists(data + "/Tune.bin"));
  }
}

TEST_F(PlayCommandTest, BadFilesSayWhatWentWrong) {
  songtest::WriteFile(dir + "/Text.mp3", "not audio at all");
  PlayResult r = Play("--mp3 " + dir + "/Text.mp3 --mid " + dir + "/Tune.mid --data-dir " + dir + "/d1");
  EXPECT_NE(r.exitCode, 0);
  r = Play("--mp3 " + dir + "/Missing.mp3 --mid " + dir + "/Tune.mid --data-dir " + dir + "/d2");
  EXPECT_NE(r.exitCode, 0);
  r = Play("--mid " + dir + "/Tune.mid");
  EXPECT_EQ(r.exitCode, 2);
}

}  // namespace
