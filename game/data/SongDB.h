#pragma once
// The table `Song` of the song-progress database: one row per unlocked song.
#include "game/data/SongData.h"
#include "game/data/SqliteHelper.h"

class SongDB : public SqliteHelper {
 public:
  static constexpr const char* TABLE_NAME = "Song";
  static constexpr const char* KEY_ID = "id";
  static constexpr const char* KEY_SCORE = "score";
  static constexpr const char* KEY_STAR = "star";
  static constexpr const char* KEY_UNLOCK = "isUnlock";
  static constexpr const char* KEY_FIRSTPASS = "isFirstPass";
  static constexpr int DB_VERSION = 1;

  // Opens the database (copying or replacing it first when needed), creates the table when
  // missing and stamps the user version.
  SongDB();

  // Inserts the row; logs "query count " with the rows changed. -1 on failure.
  int addData(const SongData& song);
  // Columns by position: id, score, star, isUnlock, isFirstPass.
  SqliteReader getDataById(int id) override;
  SqliteReader getDataBystring(const std::string& str) override;
  bool IsRowExist(int id);
  bool UpdateData(const SongData& songData);
  bool UpdateFirstPass(const SongData& songData);
  // score and star each raised to the given value when it is higher; a stored NULL counts as 0.
  bool RaiseBest(const SongData& songData);
  // RaiseBest for a run's grade, with the song's row made first when it is missing (a start that
  // could not make it), in one transaction. False with SQLite's message, and no log line: the
  // caller decides how often a failure is worth telling.
  bool StoreGrade(const SongData& songData, std::string* error);
  bool deleteDataById(int id) override;
  bool deleteDataBystring(const std::string& id) override;
  SqliteReader getAllData() override;
  bool deleteAllData() override;

  using SqliteHelper::deleteAllData;
  using SqliteHelper::getAllData;

  static std::string CreateStatement();
};
