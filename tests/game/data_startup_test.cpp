// Whole runs of the game binary, headless, on a fresh data folder and on one it left behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/BuildPaths.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/SqliteTool.h"

using testsupport::Sqlite3;
namespace fs = std::filesystem;

namespace {

struct RunResult {
  int status = -1;
  std::string output;
};

// The game at its song list. Its songs (and the remote configuration beside them) come from a
// folder that does not exist, never from a song server that happens to run where the table points.
RunResult RunGame(const std::string& dataDir, int frames, bool verbose = true) {
  std::string cmd = std::string(TILTRUN_BINARY_DIR) + "/tiltrun --headless" + (verbose ? " --verbose" : "") +
                    " --catalog-url file:///nonexistent-catalog --data-dir " + testsupport::ShellQuote(dataDir) +
                    " --frames " + std::to_string(frames) + " 2>&1";
  RunResult r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  r.status = pclose(p);
  return r;
}

// True when the lines appear in the output in this order.
::testing::AssertionResult InOrder(const std::string& output, const std::vector<std::string>& lines) {
  size_t at = 0;
  for (auto& line : lines) {
    size_t found = output.find(line, at);
    if (found == std::string::npos)
      return ::testing::AssertionFailure() << "missing, or out of order: \"" << line << "\"\n" << output;
    at = found + line.size();
  }
  return ::testing::AssertionSuccess();
}

class GameRunTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = testsupport::MakeTempDir("run"); }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string Db() const { return dir + "/song_db1.db"; }
  std::string dir;
};

TEST_F(GameRunTest, FreshFolderGetsTheShippedDatabaseAndTheTables) {
  RunResult r = RunGame(dir, 300);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(InOrder(r.output, {
                                    "loadDB.bytes ",
                                    "URI URI=file:" + Db(),
                                    "RefDataMgr Init Start!!!",
                                    "LoadTable:<units> end !!! cnt:30",
                                    "LoadTable:<language> end !!! cnt:",
                                    "LoadTable:<song> end !!! cnt:10",
                                    "LoadTable:<room> end !!! cnt:5",
                                    "RefDataMgr Init End!!!",
                                    "open windows: UIMain",
                                }));
  EXPECT_EQ(r.output.find("[error]"), std::string::npos) << r.output;
  EXPECT_EQ(Sqlite3(Db(), "SELECT * FROM Song ORDER BY id"), "1|0|0|1|0\n2|0|0|1|0\n");

  // Progress made since (here by hand) survives the next start untouched.
  Sqlite3(Db(), "UPDATE Song SET score = 70, star = 2 WHERE id = 1; INSERT INTO Song VALUES (5, 10, 1, 1, 1);");
  RunResult again = RunGame(dir, 30);
  ASSERT_EQ(again.status, 0) << again.output;
  EXPECT_EQ(again.output.find("loadDB.bytes"), std::string::npos) << again.output;
  EXPECT_EQ(Sqlite3(Db(), "SELECT * FROM Song ORDER BY id"), "1|70|2|1|0\n2|0|0|1|0\n5|10|1|1|1\n");
}

// The console shows what needs a person's attention: without --verbose no info line, while the
// warnings still show (the menu music cannot be fetched from a folder that does not exist).
TEST_F(GameRunTest, TheConsoleShowsWarningsAndErrorsUnlessVerbose) {
  RunResult quiet = RunGame(dir, 120, /*verbose=*/false);
  ASSERT_EQ(quiet.status, 0) << quiet.output;
  EXPECT_EQ(quiet.output.find("[info]"), std::string::npos) << quiet.output;
  EXPECT_NE(quiet.output.find("[warning] GetSong failed"), std::string::npos) << quiet.output;
  RunResult verbose = RunGame(dir, 120);
  EXPECT_NE(verbose.output.find("[info] RefDataMgr Init Start!!!"), std::string::npos) << verbose.output;
}

TEST_F(GameRunTest, DamagedDatabaseIsSetAsideAndTheGameStillReachesTheSongList) {
  testsupport::WriteText(Db(), "this was never a database");
  RunResult r = RunGame(dir, 60);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(InOrder(r.output, {"is damaged", "moved it aside as " + Db() + ".corrupt-", "loadDB.bytes ",
                                 "RefDataMgr Init End!!!", "open windows: UIMain"}));
  int aside = 0;
  for (auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("song_db1.db.corrupt-", 0) == 0) ++aside;
  EXPECT_EQ(aside, 1);
  EXPECT_EQ(Sqlite3(Db(), "SELECT * FROM Song ORDER BY id"), "1|0|0|1|0\n2|0|0|1|0\n");
}

}  // namespace
