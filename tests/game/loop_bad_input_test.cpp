// Every JSON file the game reads at start, each made hostile in four ways: a number too large for
// a double, values of the wrong type, nesting 100,000 deep and 10 MB. Each time the game says
// what is wrong in one line, keeps its defaults, runs, and so does the next start on the same
// folder (a bad file left behind must not stop every later start).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/game/loop_fixtures.h"
#include "tests/game/songs_fixtures.h"
#include "tests/support/EngineFixture.h"

namespace {
namespace fs = std::filesystem;

struct Reader {
  const char* name;
  const char* file;  // under the data folder, or under the resources with `resource`
  bool resource;
  const char* tag;        // what its log line names
  const char* wrongType;  // a document of the right shape with values of the wrong types
  const char* key;        // where the hostile value goes: {"<key>": VALUE}
};

const Reader kReaders[] = {
    {"prefs", "prefs.json", false, "preferences", R"({"MUSIC": {"t": "int", "v": "loud"}, "SOUND": [1]})", "MUSIC"},
    {"ads", "ads.json", false, "ads: ", R"({"fill": "yes", "videoSeconds": "ten"})", "videoSeconds"},
    {"cloud", "cloud.json", false, "cloud: ", R"({"dependencyDelay": "soon", "dependencyStatus": 4294967296})",
     "dependencyDelay"},
    {"push", "push/1.json", false, "push: ", R"({"notification": {"title": 7, "body": ["x"]}, "data": 3})", "data"},
    {"switches", "ServiceConfigurations.json", true, "ServiceConfigurations",
     R"({"configs": [{"name": 5, "enable": "no"}]})", "configs"},
    {"admediator", "admediator.json", true, "Configuration admediator",
     R"({"appKeyAndroid": "a", "appKeyIos": "b", "consent": "yes"})", "appKeyAndroid"},
    {"installtracker", "installtracker.json", true, "Configuration installtracker",
     R"({"devKey": "k", "appId": 1500000000})", "devKey"},
};

std::string Deep() { return std::string(100000, '[') + std::string(100000, ']'); }

class BadInputTest : public ::testing::TestWithParam<Reader> {};

TEST_P(BadInputTest, AnErrorLineTheDefaultsAndEveryLaterStartRuns) {
  const Reader& r = GetParam();
  struct Case {
    const char* what;
    std::string text;
  };
  const std::string key = std::string("\"") + r.key + "\": ";
  const Case cases[] = {
      {"a number too large for a double", "{" + key + "1e999}"},
      {"values of the wrong type", r.wrongType},
      {"nesting 100,000 deep", "{" + key + Deep() + "}"},
      {"10 MB", "{" + key + "\"" + std::string(10u << 20, 'x') + "\"}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = testsupport::MakeTempDir("badinput");
    const std::string data = dir + "/data", res = dir + "/res";
    looptest::MakeResources(res, "http://127.0.0.1:1/", {{"Song", 4}});
    const std::string path = (r.resource ? res : data) + "/" + r.file;
    fs::create_directories(fs::path(path).parent_path());
    songtest::WriteFile(path, c.text);
    // Not a message still being written: old enough to be judged.
    if (std::string(r.name) == "push")
      fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(10));
    for (int start = 1; start <= 2; ++start) {
      SCOPED_TRACE("start " + std::to_string(start));
      // Enough frames for the push folder's reader, which works off the main thread, to report
      // on a loaded machine.
      looptest::ProgramRun run =
          looptest::RunTiltrun({"--headless", "--data-dir", data, "--resources", res, "--frames", "600"});
      EXPECT_EQ(run.exitCode, 0) << run.err.substr(0, 2000);
      if (start == 1) {
        bool said = false;
        for (const char* level : {"[error] ", "[warning] "})
          for (size_t at = run.err.find(level); at != std::string::npos; at = run.err.find(level, at + 1))
            said = said || run.err.substr(at, run.err.find('\n', at) - at).find(r.tag) != std::string::npos;
        EXPECT_TRUE(said) << "no line naming " << r.tag << " in:\n" << run.err.substr(0, 3000);
      }
    }
    // The services after the one with the bad file still started, both times: the launch count
    // reached 2 (analytics) and the install report was sent twice (the last start-up of all).
    std::string analytics = songtest::ReadFile(data + "/analytics.jsonl");
    EXPECT_NE(analytics.find(R"("user_property":"vtr_open_session","value":"2")"), std::string::npos) << analytics;
    if (std::string(r.name) != "installtracker") {
      std::string attribution = songtest::ReadFile(data + "/attribution.jsonl");
      EXPECT_EQ(std::count(attribution.begin(), attribution.end(), '\n'), 2) << attribution;
    }
    if (std::string(r.name) == "push") {
      EXPECT_TRUE(fs::exists(data + "/push/rejected/1.json"));
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
}

INSTANTIATE_TEST_SUITE_P(Readers, BadInputTest, ::testing::ValuesIn(kReaders),
                         [](const ::testing::TestParamInfo<Reader>& p) { return std::string(p.param.name); });

// Numbers the game cannot take are refused, not cut to something nobody asked for.
TEST(CommandLineTest, NumbersOutOfRangeAreRefused) {
  const std::string data = testsupport::MakeTempDir("args");
  struct Case {
    std::vector<std::string> args;
    const char* said;
  };
  const Case cases[] = {
      {{"--frames", "99999999999999999999"}, "--frames needs a whole number from 0"},
      {{"--frames", "-1"}, "--frames needs a whole number from 0"},
      {{"--seed", "-5"}, "--seed needs a whole number from 0 to 18446744073709551615"},
      {{"--seed", "18446744073709551616"}, "--seed needs a whole number"},
      {{"play", "--song", "4294967297"}, "--song needs a song number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--headless", "--data-dir", data});
    looptest::ProgramRun run = looptest::RunTiltrun(args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
  }
  looptest::ProgramRun largest =
      looptest::RunTiltrun({"--headless", "--data-dir", data, "--seed", "18446744073709551615", "--frames", "2"});
  EXPECT_EQ(largest.exitCode, 0) << largest.err;
  std::error_code ec;
  fs::remove_all(data, ec);
}

// A data folder whose song database cannot be opened keeps no progress: the game says so and
// ends with status 1 instead of playing on as if all were well.
TEST(DataFolderTest, ADatabaseThatCannotBeOpenedIsAFailure) {
  const std::string data = testsupport::MakeTempDir("nodb");
  fs::create_directories(data + "/song_db1.db/not-a-file");
  looptest::ProgramRun run = looptest::RunTiltrun({"--headless", "--data-dir", data, "--frames", "30"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("could not be opened for writing: no progress is kept"), std::string::npos) << run.err;
  std::error_code ec;
  fs::remove_all(data, ec);
}

// Ten games started at once on one data folder: each launch is counted and none of the games'
// own settings is lost to another's save.
TEST(SharedFolderTest, TenGamesAtOnceCountTenLaunches) {
  const std::string dir = testsupport::MakeTempDir("shared");
  const std::string data = dir + "/data", res = dir + "/res";
  looptest::MakeResources(res, "http://127.0.0.1:1/", {{"Song", 4}});
  std::vector<int> pids;
  for (int i = 0; i < 10; ++i)
    pids.push_back(looptest::SpawnTiltrun({"--headless", "--data-dir", data, "--resources", res, "--frames", "120"}));
  for (int pid : pids) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const auto prefs = nlohmann::json::parse(songtest::ReadFile(data + "/prefs.json"));
  EXPECT_EQ(prefs["vtr_open_session"]["v"], 10) << prefs.dump();
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
