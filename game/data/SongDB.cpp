/*
 * Holds the SQL for the catalog songs' progress table, over the connection kept by SqliteHelper.
 * Names come from the class constants and are joined into the text, while values are bound to the
 * placeholders in the order they stand there. The selects built here list the columns by name, so
 * callers can read them by position. Run logs the errors of the writes that use it, while
 * StoreGrade hands the text back to its caller.
 */
#include "game/data/SongDB.h"

#include "engine/core/Log.h"

namespace {

const std::string kTable = SongDB::TABLE_NAME;
// The columns by name, in their documented order: a table with extra columns reads the same.
const std::string kColumns = std::string(SongDB::KEY_ID) + ", " + SongDB::KEY_SCORE + ", " + SongDB::KEY_STAR + ", " +
                             SongDB::KEY_UNLOCK + ", " + SongDB::KEY_FIRSTPASS;

SqliteTableShape SongShape() {
  return {SongDB::TABLE_NAME,
          {SongDB::KEY_ID, SongDB::KEY_SCORE, SongDB::KEY_STAR, SongDB::KEY_UNLOCK, SongDB::KEY_FIRSTPASS}};
}

// Success means the statement ran, not that a row changed: an UPDATE or DELETE for an unknown id
// gives true.
bool Run(SqliteCommand& cmd, const char* op) {
  if (cmd.ExecuteNonQuery() < 0) {
    engine::Log::Error(std::string("SongDB ") + op + ": " + cmd.error());
    return false;
  }
  return true;
}

}  // namespace

std::string SongDB::CreateStatement() {
  return std::string("CREATE TABLE IF NOT EXISTS ") + TABLE_NAME + " ( " + KEY_ID + " INT PRIMARY KEY, " + KEY_SCORE +
         " INT, " + KEY_STAR + " INT, " + KEY_UNLOCK + " INT, " + KEY_FIRSTPASS + " INT)";
}

// A failed statement is logged and construction goes on, so a SongDB object can exist without an
// open database; isOpen tells.
SongDB::SongDB() : SqliteHelper(SongShape()) {
  SqliteCommand create = getDbCommand();
  create.CommandText = CreateStatement();
  Run(create, "create table");
  // A pragma takes no parameters; the version is our own constant.
  SqliteCommand version = getDbCommand();
  version.CommandText = "PRAGMA user_version = " + std::to_string(DB_VERSION);
  Run(version, "user_version");
}

// A plain INSERT, so an id that already has a row gives -1 and the row stays as it was.
int SongDB::addData(const SongData& song) {
  SqliteCommand cmd = getDbCommand();
  cmd.CommandText = "INSERT INTO " + kTable + " (" + KEY_ID + ", " + KEY_SCORE + ", " + KEY_STAR + ", " + KEY_UNLOCK +
                    ", " + KEY_FIRSTPASS + ") VALUES (?, ?, ?, ?, ?)";
  cmd.Bind(song.id).Bind(song.score).Bind(song.star).Bind(song.isUnlock ? 1 : 0).Bind(song.isFisrtPass ? 1 : 0);
  int changed = cmd.ExecuteNonQuery();
  if (changed < 0) {
    engine::Log::Error("SongDB addData: " + cmd.error());
    return -1;
  }
  engine::Log::Info("query count " + std::to_string(changed));
  return changed;
}

SqliteReader SongDB::getDataById(int id) {
  SqliteCommand cmd = getDbCommand();
  cmd.CommandText = "SELECT " + kColumns + " FROM " + kTable + " WHERE " + KEY_ID + " = ?";
  cmd.Bind(id);
  return cmd.ExecuteReader();
}

SqliteReader SongDB::getDataBystring(const std::string& str) { return SqliteHelper::getDataBystring(str); }

bool SongDB::IsRowExist(int id) {
  SqliteCommand cmd = getDbCommand();
  cmd.CommandText = "SELECT EXISTS(SELECT 1 FROM " + kTable + " WHERE " + KEY_ID + " = ?)";
  cmd.Bind(id);
  // EXISTS yields one row of 0 or 1 either way, so no value at all means the query failed. False
  // from this method can therefore mean absent or unknown.
  std::optional<int64_t> answer = cmd.ExecuteScalar();
  if (!answer) {
    engine::Log::Warning("SongDB IsRowExist: " + cmd.error());
    return false;
  }
  return *answer == 1;
}

bool SongDB::UpdateData(const SongData& songData) {
  SqliteCommand cmd = getDbCommand();
  cmd.CommandText = "UPDATE " + kTable + " SET " + KEY_SCORE + " = ?, " + KEY_STAR + " = ? WHERE " + KEY_ID + " = ?";
  cmd.Bind(songData.score).Bind(songData.star).Bind(songData.id);
  return Run(cmd, "UpdateData");
}

// MAX with two arguments works per row in SQLite and gives NULL when either is NULL, so IFNULL
// makes an empty column count as 0.
bool SongDB::RaiseBest(const SongData& songData) {
  SqliteCommand cmd = getDbCommand();
  cmd.CommandText = "UPDATE " + kTable + " SET " + KEY_SCORE + " = MAX(IFNULL(" + KEY_SCORE + ", 0), ?), " + KEY_STAR +
                    " = MAX(IFNULL(" + KEY_STAR + ", 0), ?) WHERE " + KEY_ID + " = ?";
  cmd.Bind(songData.score).Bind(songData.star).Bind(songData.id);
  return Run(cmd, "RaiseBest");
}

// Insert and raise commit together or not at all. For a new song with 700 points and 2 stars, the
// insert makes an unlocked row of zeros and the raise lifts it to 700 and 2; an existing row
// ignores the insert and keeps its better values.
bool SongDB::StoreGrade(const SongData& songData, std::string* error) {
  auto run = [&](SqliteCommand cmd) {
    if (cmd.ExecuteNonQuery() >= 0) return true;
    if (error->empty()) *error = cmd.error();
    return false;
  };
  error->clear();
  // IMMEDIATE asks for the write lock at once, so a database locked by another writer fails here,
  // before there is anything to roll back.
  if (!run(SqliteCommand(db_connection, "BEGIN IMMEDIATE"))) return false;
  SqliteCommand insert = getDbCommand();
  insert.CommandText = "INSERT OR IGNORE INTO " + kTable + " (" + KEY_ID + ", " + KEY_SCORE + ", " + KEY_STAR + ", " +
                       KEY_UNLOCK + ", " + KEY_FIRSTPASS + ") VALUES (?, 0, 0, 1, 0)";
  insert.Bind(songData.id);
  SqliteCommand raise = getDbCommand();
  raise.CommandText = "UPDATE " + kTable + " SET " + KEY_SCORE + " = MAX(IFNULL(" + KEY_SCORE + ", 0), ?), " +
                      KEY_STAR + " = MAX(IFNULL(" + KEY_STAR + ", 0), ?) WHERE " + KEY_ID + " = ?";
  raise.Bind(songData.score).Bind(songData.star).Bind(songData.id);
  if (run(std::move(insert)) && run(std::move(raise)) && run(SqliteCommand(db_connection, "COMMIT"))) return true;
  // Also reached when COMMIT fails, which can leave the transaction open. Its own result is
  // ignored, and `error` keeps the first cause.
  SqliteCommand(db_connection, "ROLLBACK").ExecuteNonQuery();
  return false;
}

bool SongDB::UpdateFirstPass(const SongData& songData) {
  SqliteCommand cmd = getDbCommand();
  cmd.CommandText = "UPDATE " + kTable + " SET " + KEY_FIRSTPASS + " = ? WHERE " + KEY_ID + " = ?";
  cmd.Bind(songData.isFisrtPass ? 1 : 0).Bind(songData.id);
  return Run(cmd, "UpdateFirstPass");
}

// A catalog song is unlocked by having a row, so this locks it again.
bool SongDB::deleteDataById(int id) {
  SqliteCommand cmd = getDbCommand();
  cmd.CommandText = "DELETE FROM " + kTable + " WHERE " + KEY_ID + " = ?";
  cmd.Bind(id);
  return Run(cmd, "deleteDataById");
}

bool SongDB::deleteDataBystring(const std::string& id) { return SqliteHelper::deleteDataBystring(id); }

// There is no ORDER BY, so callers must not count on the order of the rows.
SqliteReader SongDB::getAllData() {
  return SqliteCommand(db_connection, "SELECT " + kColumns + " FROM " + kTable).ExecuteReader();
}

bool SongDB::deleteAllData() { return SqliteHelper::deleteAllData(kTable); }
