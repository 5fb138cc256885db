// The process killed (kill -9) at random moments of short sessions (the first start's database
// copy, downloads, runs, result screens): afterwards the progress database is never damaged and
// no grade stored before the kill has gone down or vanished, and the game starts on it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <thread>

#include "tests/game/loop_fixtures.h"
#include "tests/support/CatalogServers.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/SqliteTool.h"

namespace {

namespace fs = std::filesystem;

// id -> stars of every row of the Song table.
std::map<int, int> Grades(const std::string& db) {
  std::map<int, int> out;
  std::istringstream in(testsupport::Sqlite3(db, "select id, star from Song"));
  for (std::string line; std::getline(in, line);) {
    auto bar = line.find('|');
    if (bar != std::string::npos) out[std::stoi(line.substr(0, bar))] = std::stoi(line.substr(bar + 1));
  }
  return out;
}

TEST(KillTest, KillNineAtRandomMomentsNeverDamagesOrLowersGrades) {
  std::string dir = testsupport::MakeTempDir("kill");
  std::vector<looptest::CatalogSong> songs = {{"Aurora", 60.0}, {"Breaker", 70.0}};
  looptest::MakeCatalog(dir + "/catalog", songs);
  testsupport::SongServerProcess server(dir + "/catalog", dir);
  ASSERT_TRUE(server.running()) << server.error();
  looptest::MakeResources(dir + "/res", server.BaseUrl(), songs);
  std::string data = dir + "/data", db = data + "/song_db1.db";
  auto args = [&](int i) {
    return std::vector<std::string>{"--autoplay=session", "--headless", "--runs",      "1",
                                    "--revive",           "accept",     "--seed",      std::to_string(i),
                                    "--data-dir",         data,         "--resources", dir + "/res"};
  };

  // How long one session takes here, so the kills land all over it.
  auto t0 = std::chrono::steady_clock::now();
  looptest::ProgramRun whole0 = looptest::RunTiltrun(args(0));
  ASSERT_EQ(whole0.exitCode, 0) << whole0.err;
  double whole = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  fs::remove_all(data);

  std::mt19937 rng(20);
  std::map<int, int> before;
  for (int i = 0; i < 20; ++i) {
    int pid = looptest::SpawnTiltrun(args(i));
    ASSERT_GT(pid, 0);
    auto wait = std::chrono::duration<double>(std::uniform_real_distribution<double>(0.0, whole * 1.1)(rng));
    std::this_thread::sleep_for(wait);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    SCOPED_TRACE("kill " + std::to_string(i) + " after " + std::to_string(wait.count()) + " s");
    if (!fs::exists(db)) {
      EXPECT_TRUE(before.empty()) << "the database vanished";
      continue;
    }
    EXPECT_EQ(testsupport::Sqlite3(db, "PRAGMA integrity_check"), "ok\n");
    std::map<int, int> now = Grades(db);
    for (auto [id, stars] : before) {
      ASSERT_TRUE(now.count(id)) << "song " << id << " lost its row";
      EXPECT_GE(now[id], stars) << "song " << id;
    }
    before = now;
  }
  // Some kills came after a grade was stored, or the test proved little.
  int graded = 0;
  for (auto [id, stars] : before) graded += stars > 0;
  EXPECT_GT(graded, 0);
  // Whatever the kills left, the game starts on it, its song list shows every stored grade, and
  // it plays on.
  std::map<int, int> stored = Grades(db);
  looptest::ProgramRun r = looptest::RunTiltrun(args(1));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(testsupport::Sqlite3(db, "PRAGMA integrity_check"), "ok\n");
  nlohmann::json list;
  for (const std::string& line : r.lines)
    if (auto j = nlohmann::json::parse(line, nullptr, false); j.is_object() && j.contains("list")) list = j["list"];
  ASSERT_TRUE(list.is_array()) << r.out;
  for (const auto& item : list) {
    int id = item["song"] == "Aurora" ? 1 : 2;
    if (stored.count(id)) {
      EXPECT_EQ(item["stars"], stored[id]) << item;
    }
  }
  fs::remove_all(dir);
}

}  // namespace
