// Whole sessions of the game through its own screens: `tiltrun --autoplay=session`.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "game/run/RunMath.h"
#include "game/ui/Stars.h"
#include "tests/game/loop_fixtures.h"
#include "tests/support/CatalogServers.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/SqliteTool.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct Session {
  // The end of the game's log and what it printed, for a failure's message.
  std::string Tail() const {
    size_t keep = 4000;
    return run.err.substr(run.err.size() > keep ? run.err.size() - keep : 0) + "\n" + run.out;
  }
  looptest::ProgramRun run;
  std::vector<json> runs;
  json list, summary;
};

Session ParseSession(looptest::ProgramRun r) {
  Session s;
  for (const std::string& line : r.lines) {
    json j = json::parse(line, nullptr, false);
    if (!j.is_object()) continue;
    if (j.contains("run")) s.runs.push_back(j);
    else if (j.contains("list")) s.list = j["list"];
    else if (j.contains("summary")) s.summary = j;
  }
  s.run = std::move(r);
  return s;
}

// A catalog of three songs on a real server; the packaged database unlocks the first two.
class SessionTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    dir = testsupport::MakeTempDir("session");
    songs = {{"Aurora", 100.0}, {"Breaker", 110.0}, {"Cinder", 120.0}};
    looptest::MakeCatalog(dir + "/catalog", songs);
    if (std::string(GetParam()) == "nginx") {
      if (testsupport::NginxProcess::Binary().empty()) GTEST_SKIP() << "nginx is not installed";
      server = std::make_unique<testsupport::NginxProcess>(dir + "/catalog", dir);
    } else {
      server = std::make_unique<testsupport::SongServerProcess>(dir + "/catalog", dir);
    }
    ASSERT_TRUE(server->running()) << server->error();
    looptest::MakeResources(dir + "/res", server->BaseUrl(), songs);
  }
  void TearDown() override {
    server.reset();
    fs::remove_all(dir);
  }
  Session Play(int runs, const char* revive, int seed) {
    return ParseSession(looptest::RunTiltrun({"--autoplay=session", "--headless", "--runs", std::to_string(runs),
                                              "--revive", revive, "--seed", std::to_string(seed), "--data-dir",
                                              dir + "/data", "--resources", dir + "/res"}));
  }
  double Length(const std::string& name) const {
    for (auto& s : songs)
      if (s.name == name) return s.seconds;
    return 0;
  }
  std::string dir;
  std::vector<looptest::CatalogSong> songs;
  std::unique_ptr<testsupport::CatalogServer> server;
};

// Three runs from a fresh data folder: each song is downloaded once, the grades and best scores
// are stored, and a restarted game's song list shows them.
TEST_P(SessionTest, ThreeRunsDownloadEachSongOnceStoreTheGradesAndTheListShowsThemAfterARestart) {
  Session s = Play(3, "accept", 11);
  ASSERT_EQ(s.run.exitCode, 0) << s.Tail();
  ASSERT_EQ(s.runs.size(), 3u) << s.run.out;
  std::map<std::string, int> best, bestScore;
  for (const json& r : s.runs) {
    std::string song = r["song"];
    EXPECT_TRUE(song == "Aurora" || song == "Breaker") << song;  // only unlocked songs are played
    EXPECT_EQ(r["finished"], true) << r;
    EXPECT_EQ(r["crashes"], 1) << r;
    EXPECT_EQ(r["revives"], 1) << r;
    EXPECT_EQ(r["stars"], 3) << r;
    EXPECT_NEAR(r["seconds"].get<double>(), Length(song), 0.05) << r;
    best[song] = std::max(best[song], r["stars"].get<int>());
    // Each run scores; the best shown is the best of the song's runs so far.
    EXPECT_GT(r["score"].get<int>(), 0) << r;
    bestScore[song] = std::max(bestScore[song], r["score"].get<int>());
    EXPECT_EQ(r["bestScore"], bestScore[song]) << r;
  }
  EXPECT_EQ(s.summary["runs"], 3);
  // Every file the game asked for, it asked for once.
  for (auto& song : songs)
    for (const char* ext : {".mp3", ".bin"}) {
      std::string path = "/" + song.name + ext;
      EXPECT_LE(server->Gets(path), 1) << path;
      if (best.count(song.name)) {
        EXPECT_EQ(server->Gets(path), 1) << path;
      }
    }
  for (auto& [song, stars] : best) {
    int id = song == "Aurora" ? 1 : 2;
    EXPECT_EQ(
        testsupport::Sqlite3(dir + "/data/song_db1.db", "select star, score from Song where id=" + std::to_string(id)),
        std::to_string(stars) + "|" + std::to_string(bestScore[song]) + "\n");
  }
  // A new process on the same data folder: its song list shows those grades.
  Session again = Play(1, "accept", 12);
  ASSERT_EQ(again.run.exitCode, 0) << again.Tail();
  ASSERT_TRUE(again.list.is_array()) << again.run.out;
  for (const json& item : again.list) {
    std::string song = item["song"];
    if (best.count(song)) {
      EXPECT_EQ(item["stars"], best[song]) << song;
      EXPECT_EQ(item["bestScore"], bestScore[song]) << song;
    }
    EXPECT_EQ(item["locked"], song == "Cinder") << song;
  }
  // And what was cached was not fetched again.
  for (auto& song : songs)
    for (const char* ext : {".mp3", ".bin"}) EXPECT_LE(server->Gets("/" + song.name + ext), 1) << song.name << ext;
}

// Declining the offer ends the run where it crashed, graded by how far it got.
TEST_P(SessionTest, ADeclinedReviveEndsTheRunAtItsCrashTime) {
  Session s = Play(2, "decline", 21);
  ASSERT_EQ(s.run.exitCode, 0) << s.Tail();
  ASSERT_EQ(s.runs.size(), 2u);
  for (const json& r : s.runs) {
    EXPECT_EQ(r["finished"], false) << r;
    EXPECT_EQ(r["crashes"], 1) << r;
    EXPECT_EQ(r["revives"], 0) << r;
    EXPECT_EQ(r["declined"], 1) << r;
    double length = Length(r["song"]);
    EXPECT_LT(r["seconds"].get<double>(), length);
    EXPECT_EQ(r["stars"], StarsFor(r["seconds"].get<float>(), static_cast<float>(length))) << r;
  }
}

// The server stops during a session, right after the first song's files came in: that song
// plays on from the cache, the other one (not cached) shows the popup when picked, and the
// session goes on with the cached song.
TEST_P(SessionTest, TheServerStoppingMidSessionLeavesTheCachedSongsPlayable) {
  if (std::string(GetParam()) == "nginx") GTEST_SKIP() << "one server is enough for this";
  std::string out = dir + "/out.txt", err = dir + "/err.txt";
  // Seed 4 has the bot try the uncached song after the stop.
  int pid = looptest::SpawnTiltrun({"--autoplay=session", "--headless", "--runs", "4", "--revive", "accept", "--seed",
                                    "4", "--data-dir", dir + "/data", "--resources", dir + "/res"},
                                   out, err);
  ASSERT_GT(pid, 0);
  std::string first;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (first.empty() && std::chrono::steady_clock::now() < deadline) {
    for (auto& song : songs)
      if (server->Gets("/" + song.name + ".bin") == 1 && server->Gets("/" + song.name + ".mp3") == 1) first = song.name;
    if (first.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  server->Stop();
  ASSERT_FALSE(first.empty()) << "no song was downloaded";
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  looptest::ProgramRun r;
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = testsupport::ReadWhole(out);
  r.err = testsupport::ReadWhole(err);
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) r.lines.push_back(line);
  Session s = ParseSession(r);
  ASSERT_EQ(s.run.exitCode, 0) << s.Tail();
  ASSERT_EQ(s.runs.size(), 4u) << s.Tail();
  for (const json& run : s.runs) EXPECT_EQ(run["song"], first) << run;
  EXPECT_GE(s.summary["songErrors"].get<int>(), 1) << s.Tail();
  EXPECT_TRUE(fs::exists(dir + "/data/" + first + ".mp3"));
  EXPECT_TRUE(fs::exists(dir + "/data/" + first + ".bin"));
}

// The same bot in a window (SDL's offscreen driver: no display needed), its finger turned into
// SDL mouse events that the window reads like a real mouse's.
TEST(SessionWindow, ARunPlayedThroughSdlEventsInAWindow) {
  std::string dir = testsupport::MakeTempDir("window");
  std::vector<looptest::CatalogSong> songs = {{"Aurora", 40.0}};
  looptest::MakeCatalog(dir + "/catalog", songs);
  testsupport::SongServerProcess server(dir + "/catalog", dir);
  ASSERT_TRUE(server.running()) << server.error();
  looptest::MakeResources(dir + "/res", server.BaseUrl(), songs);
  setenv("LP_NUM_THREADS", "2", 1);  // the software renderer, on a shared machine
  Session s = ParseSession(
      looptest::RunTiltrun({"--autoplay=session", "--offscreen", "--verbose", "--runs", "1", "--revive", "decline",
                            "--seed", "2", "--data-dir", dir + "/data", "--resources", dir + "/res"}));
  unsetenv("LP_NUM_THREADS");
  ASSERT_EQ(s.run.exitCode, 0) << s.Tail();
  EXPECT_NE(s.run.err.find("on SDL video driver"), std::string::npos);
  ASSERT_EQ(s.runs.size(), 1u) << s.Tail();
  EXPECT_EQ(s.runs[0]["song"], "Aurora");
  EXPECT_EQ(s.runs[0]["declined"], 1);
  EXPECT_EQ(s.runs[0]["crashes"], 1);
  EXPECT_EQ(s.runs[0]["finished"], false);
  EXPECT_EQ(server.Gets("/Aurora.bin"), 1);
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Servers, SessionTest, ::testing::Values("songserver", "nginx"));

// Nothing can be played (no server answers for any song): the bot does not hang, it stops and
// says where the flow stood.
TEST(SessionBot, AFlowThatCannotGoOnIsAnErrorNamingTheWindowAndPhase) {
  std::string dir = testsupport::MakeTempDir("stuck");
  looptest::MakeResources(dir + "/res", "http://127.0.0.1:9/", {{"Aurora", 8.0}});
  looptest::ProgramRun r = looptest::RunTiltrun(
      {"--autoplay=session", "--headless", "--runs", "1", "--data-dir", dir + "/data", "--resources", dir + "/res"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("tiltrun: session: nothing changed on screen for 10 s; window UIMain, phase None"),
            std::string::npos)
      << r.err;
  ASSERT_FALSE(r.lines.empty());
  auto summary = nlohmann::json::parse(r.lines.back(), nullptr, false);
  ASSERT_TRUE(summary.is_object()) << r.out;
  EXPECT_EQ(summary["runs"], 0);
  EXPECT_TRUE(summary.contains("error"));
  fs::remove_all(dir);
}

TEST(SessionBot, BadSessionOptionsAreRefused) {
  for (std::vector<std::string> args : {std::vector<std::string>{"--autoplay=session", "--runs", "0"},
                                        std::vector<std::string>{"--autoplay=session", "--revive", "maybe"},
                                        std::vector<std::string>{"play", "--autoplay=session", "--song", "1"}}) {
    looptest::ProgramRun r = looptest::RunTiltrun(args);
    EXPECT_EQ(r.exitCode, 2) << args[1];
  }
}

}  // namespace
