// Whole launches of the binary with the services kit: a revive is a rewarded video through the
// local advert network, a locked song is unlocked by one, and launches are counted.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/BuildPaths.h"
#include "engine/io/FileUtil.h"
#include "tests/game/songs_fixtures.h"
#include "tests/support/EngineFixture.h"

namespace fs = std::filesystem;

namespace {

struct Launch {
  int exitCode = -1;
  std::string out;
  nlohmann::json result;
};

// stderr goes to `log` (the errors are the first thing to read when a launch fails).
Launch RunTiltrun(const std::string& args, const std::string& log = "/dev/null") {
  std::string cmd = std::string(TILTRUN_BINARY_DIR) + "/tiltrun " + args + " 2>" + log;
  Launch r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
  int status = pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.result = nlohmann::json::parse(r.out.substr(0, r.out.find('\n')), nullptr, false);
  return r;
}

std::vector<nlohmann::json> ReadLines(const std::string& path) {
  std::vector<nlohmann::json> out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  char line[8192];
  while (std::fgets(line, sizeof line, f)) out.push_back(nlohmann::json::parse(line, nullptr, false));
  std::fclose(f);
  return out;
}

// A catalog of two songs on file:// links and a resources root whose song table lists them:
// song 1 (ships unlocked) and song 3 (locked).
class ServicesPlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testsupport::MakeTempDir("svcplay");
    std::vector<float> times;
    for (float t = 1.0f; t < 58.0f; t += 1.1f) times.push_back(t);
    fs::create_directories(dir + "/songs");
    for (const char* name : {"Tune", "Later"}) {
      songtest::WriteFile(dir + "/songs/" + name + ".mp3", songtest::MakeMp3(60.0).bytes);
      songtest::WriteFile(dir + "/songs/" + name + ".bin", songtest::MakeNotes(times));
    }
    std::string assets = std::string(TILTRUN_SOURCE_DIR) + "/assets/Resources";
    fs::create_directories(dir + "/res/refdata");
    for (const auto& e : fs::directory_iterator(assets))
      if (e.path().filename() != "refdata") fs::create_symlink(e.path(), fs::path(dir + "/res") / e.path().filename());
    for (const char* t : {"units.txt", "language.txt", "room.txt"})
      fs::create_symlink(assets + "/refdata/" + t, dir + "/res/refdata/" + t);
    testsupport::WriteText(dir + "/res/refdata/song.txt", "song\tname\tlink\nIndex\tName\tLink\n1\tTune\tfile://" +
                                                              dir + "/songs/Tune.mp3\n3\tLater\tfile://" + dir +
                                                              "/songs/Later.mp3\n");
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Data(const std::string& tag, const std::string& adsJson = "") {
    std::string d = dir + "/data-" + tag;
    fs::create_directories(d);
    if (!adsJson.empty()) testsupport::WriteText(d + "/ads.json", adsJson);
    return d;
  }
  Launch Play(const std::string& data, const std::string& args) {
    Launch r = RunTiltrun("play --headless --resources " + dir + "/res --data-dir " + data + " --seed 3 " + args,
                          data + "/stderr.txt");
    std::string errors;
    engine::ReadFile(data + "/stderr.txt", &errors);
    for (size_t at = 0, end; (end = errors.find('\n', at)) != std::string::npos; at = end + 1)
      if (errors.compare(at, 6, "[info]") != 0) r.out += errors.substr(at, end - at + 1);
    return r;
  }
  static std::vector<std::string> AdvertEvents(const std::string& data) {
    std::vector<std::string> names;
    for (const auto& j : ReadLines(data + "/analytics.jsonl"))
      if (j.contains("event") && j["event"].get<std::string>().rfind("videoads_", 0) == 0) names.push_back(j["event"]);
    return names;
  }
  std::string dir;
};

TEST_F(ServicesPlayTest, AReviveIsARewardedVideoAndWithoutFillTheRunEnds) {
  std::string filled = Data("filled");
  Launch r = Play(filled, "--song 1 --autoplay=crash-once");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(r.result["revives"], 1) << r.out;
  EXPECT_EQ(r.result["finished"], true);
  EXPECT_EQ(AdvertEvents(filled),
            (std::vector<std::string>{"videoads_show_ready", "videoads_show", "videoads_finish"}));
  for (const auto& j : ReadLines(filled + "/analytics.jsonl")) {
    if (!j.contains("event") || j["event"] != "videoads_show") continue;
    // The revive offer says what the video is for: the song, the screen and the reward.
    EXPECT_EQ(
        j["params"],
        nlohmann::json(
            {{"song_id", "1"}, {"song_name", "Tune"}, {"screen", "UIRevive"}, {"level", "0"}, {"type", "continue"}}))
        << j.dump();
    EXPECT_TRUE(j["t"].is_number());
  }

  // No fill: the facade sees no video and fails at once; the bot declines; game over.
  std::string empty = Data("empty", R"({"fill": false})");
  r = Play(empty, "--song 1 --autoplay=crash-once");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(r.result["revives"], 0);
  EXPECT_EQ(r.result["finished"], false);
  EXPECT_TRUE(AdvertEvents(empty).empty());

  // The viewer closes the video early: no reward, game over.
  std::string skipped = Data("skipped", R"({"skipAt": 2})");
  r = Play(skipped, "--song 1 --autoplay=crash-once");
  EXPECT_EQ(r.result["revives"], 0) << r.out;
  EXPECT_EQ(AdvertEvents(skipped), (std::vector<std::string>{"videoads_show_ready", "videoads_show"}));

  // A settings file that does not parse: the default fill, and the revive still happens.
  std::string broken = Data("broken", "{fill");
  r = Play(broken, "--song 1 --autoplay=crash-once");
  EXPECT_EQ(r.result["revives"], 1) << r.out;
}

TEST_F(ServicesPlayTest, ALockedSongIsUnlockedByARewardedVideo) {
  std::string filled = Data("unlock");
  Launch r = Play(filled, "--song 3");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(r.result["song"], "Later");
  EXPECT_EQ(AdvertEvents(filled),
            (std::vector<std::string>{"videoads_show_ready", "videoads_show", "videoads_finish"}));
  // Unlocked for good: the next start needs no video.
  r = Play(filled, "--song 3");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(AdvertEvents(filled).size(), 3u);

  std::string empty = Data("nounlock", R"({"fill": false})");
  r = Play(empty, "--song 3");
  EXPECT_EQ(r.exitCode, 1) << r.out;
}

// The play line and the "song_result" event carry the run's score; the best stays the best.
TEST_F(ServicesPlayTest, TheRunsScoreIsInThePlayLineAndTheResultEventAndTheBestIsKept) {
  std::string data = Data("score");
  Launch first = Play(data, "--song 1");
  ASSERT_EQ(first.exitCode, 0) << first.out;
  const int score = first.result["score"];
  EXPECT_GT(score, 0) << first.out;
  EXPECT_EQ(first.result["bestScore"], score);
  Launch worse = Play(data, "--song 1 --autoplay=crash-twice");
  ASSERT_EQ(worse.exitCode, 0) << worse.out;
  EXPECT_LT(worse.result["score"].get<int>(), score) << worse.out;
  EXPECT_EQ(worse.result["bestScore"], score);
  std::vector<std::string> scores;
  for (const auto& j : ReadLines(data + "/analytics.jsonl"))
    if (j.contains("event") && j["event"] == "song_result") {
      EXPECT_EQ(j["params"]["song_id"], "1") << j.dump();
      scores.push_back(j["params"]["score"]);
    }
  EXPECT_EQ(scores,
            (std::vector<std::string>{std::to_string(score), std::to_string(worse.result["score"].get<int>())}));
}

TEST_F(ServicesPlayTest, ThreeLaunchesCountThreeSessions) {
  std::string data = Data("sessions");
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(RunTiltrun("--headless --frames 5 --resources " + dir + "/res --data-dir " + data).exitCode, 0);
  std::string prefs;
  FILE* f = std::fopen((data + "/prefs.json").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char buf[4096];
  prefs.assign(buf, std::fread(buf, 1, sizeof buf, f));
  std::fclose(f);
  auto j = nlohmann::json::parse(prefs, nullptr, false);
  EXPECT_EQ(j["vtr_open_session"]["v"], 3) << prefs;
  std::vector<std::string> values;
  for (const auto& line : ReadLines(data + "/analytics.jsonl"))
    if (line.contains("user_property") && line["user_property"] == "vtr_open_session") values.push_back(line["value"]);
  EXPECT_EQ(values, (std::vector<std::string>{"1", "2", "3"}));
}

}  // namespace
