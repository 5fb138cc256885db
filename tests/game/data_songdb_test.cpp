// The song-progress database on real SQLite files, made by the game and by the sqlite3 tool.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/BuildPaths.h"
#include "engine/core/Log.h"
#include "engine/io/FileUtil.h"
#include "game/data/DataMgr.h"
#include "game/data/SongDB.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/SqliteTool.h"

using engine::LogCapture;
using engine::LogLevel;
using testsupport::Sqlite3;
namespace fs = std::filesystem;

namespace {

// The packaged rows as the sqlite3 tool prints them, columns joined by |: songs 1 and 2 with score
// 0, no stars, unlocked, not yet passed. A change to the shipped database must be matched here.
const char* kShippedRows = "1|0|0|1|0\n2|0|0|1|0\n";
const char* kRowsQuery = "SELECT id, score, star, isUnlock, isFirstPass FROM Song ORDER BY id";

std::string ReadAll(const std::string& path) {
  std::string s;
  engine::ReadFile(path, &s);
  return s;
}

// Each test gets its own package folder and data folder, so it can spoil either one. DataMgr is a
// single shared instance, so the database it holds has to be dropped between tests.
class SongDbTest : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    packageDir = testsupport::MakeTempDir("pkg");
    fs::copy_file(std::string(TILTRUN_PACKAGE_DIR) + "/song_db1.db", packageDir + "/song_db1.db");
    engine::Application::SetPackagedAssetsPath(packageDir);
  }
  void TearDown() override {
    // The database goes before its folders do, and before the next test, which would otherwise
    // find this test's connection in the shared manager.
    DataMgr::Instance().songDb.reset();
    engine::Application::SetPackagedAssetsPath("");
    std::error_code ec;
    fs::remove_all(packageDir, ec);
    EngineTest::TearDown();
  }
  std::string DbPath() const { return dataDir + "/song_db1.db"; }
  std::string Rows() const { return Sqlite3(DbPath(), kRowsQuery); }
  // Files moved aside next to the database.
  std::vector<std::string> Aside() const {
    std::vector<std::string> found;
    for (auto& e : fs::directory_iterator(dataDir)) {
      std::string name = e.path().filename().string();
      // rfind with position 0 can match only at the start, so this is a prefix test. The folder is
      // listed in no fixed order.
      if (name.rfind("song_db1.db.corrupt-", 0) == 0) found.push_back(name);
    }
    return found;
  }

  std::string packageDir;
};

TEST_F(SongDbTest, FirstStartCopiesThePackageAndALaterStartLeavesTheDeviceCopyAlone) {
  std::string packaged = ReadAll(packageDir + "/song_db1.db");
  {
    LogCapture logs;
    DataMgr::Instance().Init();
    EXPECT_TRUE(logs.Contains(LogLevel::Info, "loadDB.bytes " + std::to_string(packaged.size())));
    EXPECT_TRUE(logs.Contains(LogLevel::Info, "URI URI=file:" + DbPath()));
    EXPECT_FALSE(logs.Contains(LogLevel::Error, ""));
  }
  EXPECT_EQ(Rows(), kShippedRows);
  EXPECT_EQ(Sqlite3(DbPath(), "PRAGMA user_version"), "1\n");
  EXPECT_EQ(Sqlite3(DbPath(), "SELECT sql FROM sqlite_master WHERE name = 'Song'"),
            "CREATE TABLE Song ( id INT PRIMARY KEY, score INT, star INT, isUnlock INT, isFirstPass INT)\n");
  // Song 3 now exists in the device copy only, and song 5 will exist in the package only, so the
  // rows found after the second Init show which file is in use.
  ASSERT_TRUE(DataMgr::Instance().AddSong(3));

  // The package changes (an update of the game); the player's copy must not.
  Sqlite3(packageDir + "/song_db1.db", "INSERT INTO Song VALUES (5, 0, 0, 1, 0)");
  LogCapture logs;
  DataMgr::Instance().Init();
  EXPECT_FALSE(logs.Contains("loadDB.bytes"));
  EXPECT_TRUE(logs.Contains(LogLevel::Info, "URI URI=file:" + DbPath()));
  EXPECT_EQ(Rows(), "1|0|0|1|0\n2|0|0|1|0\n3|0|0|1|0\n");
  EXPECT_TRUE(DataMgr::Instance().IsExist(3));
  EXPECT_FALSE(DataMgr::Instance().IsExist(5));
}

TEST_F(SongDbTest, ReadsRowsByPositionAndARowMeansUnlocked) {
  // Made by the tool: a row written 0 in isUnlock still means the song is unlocked.
  Sqlite3(DbPath(), std::string(SongDB::CreateStatement()) + "; INSERT INTO Song VALUES (7, 120, 2, 0, 1);");
  DataMgr::Instance().Init();
  auto& data = DataMgr::Instance();
  // A song without a row gives an empty optional, not a record of zeros, so callers must test it
  // before use.
  EXPECT_FALSE(data.GetSong(4).has_value());
  EXPECT_FALSE(data.IsExist(4));
  auto song = data.GetSong(7);
  ASSERT_TRUE(song.has_value());
  EXPECT_EQ(song->id, 7);
  EXPECT_EQ(song->score, 120);
  EXPECT_EQ(song->star, 2);
  EXPECT_TRUE(song->isUnlock);
  EXPECT_TRUE(song->isFisrtPass);
  EXPECT_TRUE(data.IsExist(7));
}

TEST_F(SongDbTest, AddUpdateAndFirstPass) {
  DataMgr::Instance().Init();
  auto& data = DataMgr::Instance();
  {
    LogCapture logs;
    ASSERT_TRUE(data.AddSong(6));
    EXPECT_TRUE(logs.Contains(LogLevel::Info, "query count 1"));
  }
  auto added = data.GetSong(6);
  ASSERT_TRUE(added.has_value());
  EXPECT_EQ(added->score, 0);
  EXPECT_EQ(added->star, 0);
  EXPECT_TRUE(added->isUnlock);
  EXPECT_FALSE(added->isFisrtPass);

  // The first pass is stored before the score so that the later UpdateSong, whose record says
  // false, has a 1 it could overwrite. The final row 6|340|3|1|1 still ends in 1.
  ASSERT_TRUE(data.UpdateSongFirstPass(SongData(6, 0, 0, true, true)));
  // UpdateSong writes score and stars only: the first-pass flag in the record is not stored.
  ASSERT_TRUE(data.UpdateSong(SongData(6, 340, 3, true, false)));
  EXPECT_EQ(Sqlite3(DbPath(), "SELECT * FROM Song WHERE id = 6"), "6|340|3|1|1\n");

  // A second insert of the same song fails and says so; the row stays as it was.
  LogCapture logs;
  EXPECT_FALSE(data.AddSong(6));
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "UNIQUE constraint failed"));
  EXPECT_FALSE(logs.Contains("query count"));
  EXPECT_EQ(Sqlite3(DbPath(), "SELECT * FROM Song WHERE id = 6"), "6|340|3|1|1\n");
}

TEST_F(SongDbTest, BaseOperationsWithoutATableFailClearly) {
  DataMgr::Instance().Init();
  SongDB& db = *DataMgr::Instance().songDb;
  LogCapture logs;
  // This database has no table name of its own, so the three calls that rely on one each log the
  // same line. Reading from the failed reader adds no fourth.
  SqliteReader r = db.getDataBystring("NeonDrift");
  EXPECT_FALSE(r.ok());
  EXPECT_FALSE(r.Read());
  EXPECT_FALSE(db.deleteDataBystring("x"));
  EXPECT_EQ(db.getNumOfRows(), -1);
  EXPECT_EQ(logs.Count("SqliteHelper has no table"), 3);
  // Here the table is passed in, so the call works: the shipped ids are 1 and 2, and the next free
  // one is 3.
  EXPECT_EQ(db.getNextFreeId(SongDB::TABLE_NAME), 3);
}

// A damaged device file goes aside with its bytes intact, and the game carries on with a fresh
// copy of the package.
TEST_F(SongDbTest, DamagedDatabaseIsMovedAsideAndReplacedByAFreshCopy) {
  struct Case {
    const char* name;
    std::function<void(const std::string& db)> damage;
    const char* why;
  };
  auto bigDatabase = [](const std::string& db) {
    // The recursive query makes 3000 rows, enough to spread the table over many pages. Row x = 7
    // becomes 7, 70, 3, 1, 0.
    Sqlite3(db, SongDB::CreateStatement() +
                    "; WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 3000) "
                    "INSERT INTO Song SELECT x, x * 10, x % 4, 1, 0 FROM c;");
  };
  std::vector<Case> cases = {
      {"not a database",
       [](const std::string& db) { testsupport::WriteText(db, std::string(4096, 'x') + "progress?"); },
       "file is not a database"},
      {"truncated",
       [&](const std::string& db) {
         bigDatabase(db);
         // The header survives and still describes the full file, but half of the content it
         // counts on is gone.
         fs::resize_file(db, fs::file_size(db) / 2);
       },
       "malformed"},
      {"truncated inside the header",
       [&](const std::string& db) {
         bigDatabase(db);
         // SQLite's file header takes 100 bytes, so 60 leave the start of it readable and the rest
         // cut off.
         fs::resize_file(db, 60);
       },
       "malformed"},
      {"Song of another shape",
       [](const std::string& db) {
         Sqlite3(db, "CREATE TABLE Song (id INT PRIMARY KEY, name TEXT); INSERT INTO Song VALUES (1, 'a');");
       },
       "table Song has the columns (id, name)"},
      {"zero bytes", [](const std::string& db) { testsupport::WriteText(db, ""); }, "the file is empty"},
      // A valid database without the table (a first-start copy cut short, a stray file): an empty
      // table made in it would lose the songs that ship unlocked.
      {"no Song table",
       [](const std::string& db) { Sqlite3(db, "CREATE TABLE Other (x INT); INSERT INTO Other VALUES (1);"); },
       "it has no table Song"},
      {"Song without a needed column",
       [](const std::string& db) {
         Sqlite3(db,
                 "CREATE TABLE Song (id INT PRIMARY KEY, score INT, star INT, isUnlock INT); "
                 "INSERT INTO Song VALUES (1, 5, 1, 1);");
       },
       "missing (isFirstPass)"},
  };
  // "song_db1.db.corrupt-" and a UTC time as 20261223T141530Z.
  auto isAsideName = [](const std::string& n) {
    // The stamp has 16 characters: eight digits, T at index 8, six digits and Z at index 15. The
    // length is checked first, so the indexing below stays inside the name.
    const std::string head = "song_db1.db.corrupt-";
    if (n.size() != head.size() + 16 || n.compare(0, head.size(), head) != 0) return false;
    for (size_t i = 0; i < 16; ++i) {
      const char c = n[head.size() + i];
      if (i == 8 ? c != 'T' : i == 15 ? c != 'Z' : !std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case's database is dropped before its files are deleted. Each case then starts
    // from an empty data folder, so the one file expected aside can only come from this case.
    DataMgr::Instance().songDb.reset();
    for (auto& e : fs::directory_iterator(dataDir)) fs::remove_all(e.path());
    c.damage(DbPath());
    std::string damaged = ReadAll(DbPath());

    LogCapture logs;
    DataMgr::Instance().Init();
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "is damaged")) << c.why;
    EXPECT_TRUE(logs.Contains(LogLevel::Error, c.why));
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "using a fresh copy of the packaged database"));
    EXPECT_TRUE(logs.Contains(LogLevel::Info, "loadDB.bytes"));

    std::vector<std::string> aside = Aside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(isAsideName(aside[0])) << aside[0];
    EXPECT_EQ(ReadAll(dataDir + "/" + aside[0]), damaged);
    // SQLite would try to roll a journal left under this name back into the fresh copy, so none
    // may remain.
    EXPECT_FALSE(fs::exists(DbPath() + "-journal"));

    EXPECT_EQ(Rows(), kShippedRows);
    EXPECT_TRUE(DataMgr::Instance().AddSong(4));
    EXPECT_TRUE(DataMgr::Instance().GetSong(4).has_value());
  }
}

// A later version's table, with columns of its own (one in the middle): the player's rows stay and
// read by name.
TEST_F(SongDbTest, ASongTableWithExtraColumnsKeepsItsRows) {
  // title stands between id and score, so reading by position would take 'five' for the score of
  // song 5.
  Sqlite3(DbPath(),
          "CREATE TABLE Song (id INT PRIMARY KEY, title TEXT, score INT, star INT, isUnlock INT, isFirstPass INT, "
          "playedAt INT); INSERT INTO Song VALUES (1, 'one', 0, 0, 1, 0, 0), (5, 'five', 70, 2, 1, 1, 99);");
  LogCapture logs;
  DataMgr::Instance().Init();
  EXPECT_FALSE(logs.Contains(LogLevel::Error, ""));
  EXPECT_TRUE(Aside().empty());
  auto song = DataMgr::Instance().GetSong(5);
  ASSERT_TRUE(song.has_value());
  EXPECT_EQ(song->score, 70);
  EXPECT_EQ(song->star, 2);
  EXPECT_TRUE(song->isFisrtPass);
  EXPECT_TRUE(DataMgr::Instance().AddSong(6));
  EXPECT_TRUE(DataMgr::Instance().UpdateSong(SongData(6, 40, 1, true, false)));
  // Song 6 was added without values for title and playedAt. They are NULL, which the tool prints
  // as nothing: 6||40|1|.
  EXPECT_EQ(Sqlite3(DbPath(), "SELECT id, title, score, star, playedAt FROM Song ORDER BY id"),
            "1|one|0|0|0\n5|five|70|2|99\n6||40|1|\n");
}

TEST_F(SongDbTest, UnreadablePackageGivesAnEmptyTableNotAZeroByteFile) {
  // A package that cannot be read or has no bytes gets one message; one with bytes that are not a
  // database gets another, yet all three end in the same empty, usable table.
  struct Case {
    const char* name;
    std::function<void(const std::string& packaged)> spoil;
    const char* log;
  };
  std::vector<Case> cases = {
      {"missing", [](const std::string& p) { fs::remove(p); }, "Cannot read the packaged song database"},
      {"empty", [](const std::string& p) { testsupport::WriteText(p, ""); }, "Cannot read the packaged song database"},
      {"not a database", [](const std::string& p) { testsupport::WriteText(p, "<html>404</html>"); },
       "starting with an empty one"},
  };
  // Each case spoils the packaged file, so the good bytes are kept and written back before the
  // next.
  std::string good = ReadAll(packageDir + "/song_db1.db");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataMgr::Instance().songDb.reset();
    for (auto& e : fs::directory_iterator(dataDir)) fs::remove_all(e.path());
    testsupport::WriteText(packageDir + "/song_db1.db", good);
    c.spoil(packageDir + "/song_db1.db");

    LogCapture logs;
    DataMgr::Instance().Init();
    EXPECT_TRUE(logs.Contains(LogLevel::Error, c.log));
    ASSERT_TRUE(fs::exists(DbPath()));
    // A zero-byte file would be taken for damage at the next start, as the "zero bytes" case above
    // shows.
    EXPECT_GT(fs::file_size(DbPath()), 0u);
    EXPECT_EQ(Sqlite3(DbPath(), "SELECT count(*) FROM Song"), "0\n");
    EXPECT_TRUE(DataMgr::Instance().AddSong(1));
    EXPECT_EQ(Rows(), "1|0|0|1|0\n");
  }
}

// A write cut off half-way (the process killed inside a transaction) leaves a hot journal; the
// next start rolls it back and keeps everything committed before.
TEST_F(SongDbTest, InterruptedWriteIsRolledBackAndCommittedProgressKept) {
  DataMgr::Instance().Init();
  ASSERT_TRUE(DataMgr::Instance().AddSong(3));
  ASSERT_TRUE(DataMgr::Instance().UpdateSong(SongData(1, 50, 2, true, false)));
  DataMgr::Instance().songDb.reset();
  std::string committed = Rows();
  ASSERT_EQ(committed, "1|50|2|1|0\n2|0|0|1|0\n3|0|0|1|0\n");

  int status = 0;
  // With a cache of two pages SQLite must write changed pages into the file before the commit,
  // after saving the old ones in the journal. The insert adds 3901 rows, ids 100 to 4000, to force
  // that. The kill runs in a shell started by the tool, so $PPID is the tool itself, which dies
  // without a commit or rollback.
  Sqlite3(DbPath(),
          "PRAGMA cache_size = 2; BEGIN; UPDATE Song SET score = 999; "
          "WITH RECURSIVE c(x) AS (SELECT 100 UNION ALL SELECT x + 1 FROM c WHERE x < 4000) "
          "INSERT INTO Song SELECT x, 1, 1, 1, 0 FROM c;",
          &status, ".system kill -9 $PPID");
  ASSERT_NE(status, 0) << "the tool was meant to die mid-transaction";
  ASSERT_TRUE(fs::exists(DbPath() + "-journal"));
  // An empty journal would not be rolled back, and the checks below would then prove nothing about
  // recovery.
  ASSERT_GT(fs::file_size(DbPath() + "-journal"), 0u);

  LogCapture logs;
  DataMgr::Instance().Init();
  EXPECT_FALSE(logs.Contains(LogLevel::Error, ""));
  EXPECT_TRUE(Aside().empty());
  auto song = DataMgr::Instance().GetSong(1);
  ASSERT_TRUE(song.has_value());
  // 50 is the committed score; 999 would mean that the cut-off update got through. Song 100 is the
  // first row of the cut-off insert.
  EXPECT_EQ(song->score, 50);
  EXPECT_FALSE(DataMgr::Instance().IsExist(100));
  EXPECT_EQ(Rows(), committed);
  EXPECT_EQ(Sqlite3(DbPath(), "PRAGMA quick_check"), "ok\n");
}

// A database another connection holds locked is busy, not damaged: it must stay where it is.
TEST_F(SongDbTest, LockedDatabaseIsNotTakenForDamage) {
  DataMgr::Instance().Init();
  ASSERT_TRUE(DataMgr::Instance().UpdateSong(SongData(2, 80, 1, true, false)));
  DataMgr::Instance().songDb.reset();

  SqliteTableShape none;
  // Each statement waits out the lock before it fails; a short wait keeps the test short.
  const int savedTimeout = SqliteHelper::busyTimeoutMs;
  SqliteHelper::busyTimeoutMs = 100;
  {
    // A second connection in this process holds an exclusive lock while the game starts.
    SqliteHelper holder(none);
    SqliteCommand lock = holder.getDbCommand();
    // An exclusive transaction keeps other connections from reading as well as writing, so the
    // start-up check cannot look at the tables.
    lock.CommandText = "BEGIN EXCLUSIVE";
    ASSERT_EQ(lock.ExecuteNonQuery(), 0) << lock.error();
    LogCapture logs;
    DataMgr::Instance().Init();
    EXPECT_FALSE(logs.Contains("is damaged"));
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "Cannot check the song database"));
    EXPECT_TRUE(Aside().empty());
    // Dropped while the lock is still held, so the Init after this block starts over with a new
    // object. The lock itself ends with holder at the closing brace.
    DataMgr::Instance().songDb.reset();
  }
  SqliteHelper::busyTimeoutMs = savedTimeout;
  DataMgr::Instance().Init();
  auto song = DataMgr::Instance().GetSong(2);
  ASSERT_TRUE(song.has_value());
  EXPECT_EQ(song->score, 80);
}

}  // namespace
