#include "game/data/DataMgr.h"

#include "engine/core/Log.h"
#include "game/songs/MySongs.h"

// The player's own songs keep their progress in a table of their own, keyed by the content hash
// of the file, so a renamed or moved file keeps it; the size lets a scan skip hashing the files
// that have no stored progress at all.
namespace {
constexpr const char* kMySongTable =
    "CREATE TABLE IF NOT EXISTS MySong (hash TEXT PRIMARY KEY, size INT, score INT, star INT, isFirstPass INT)";

bool RunMine(SqliteCommand& cmd, const char* op) {
  if (cmd.ExecuteNonQuery() >= 0) return true;
  engine::Log::Error(std::string("DataMgr.") + op + " (your song): " + cmd.error());
  return false;
}
}  // namespace

std::string DataMgr::MineHash(int id, bool create) {
  MySong* song = MySongs::Instance().Find(id);
  if (!song) return {};
  std::string why;
  std::string hash = MySongs::Instance().HashOf(*song, &why);
  if (hash.empty()) {
    engine::Log::Warning("your song " + song->path + ": " + why);
    return {};
  }
  if (create) {
    SqliteCommand add = songDb->getDbCommand();
    add.CommandText = "INSERT OR IGNORE INTO MySong (hash, size, score, star, isFirstPass) VALUES (?, ?, 0, 0, 0)";
    add.Bind(hash).Bind(static_cast<int64_t>(song->size));
    if (!RunMine(add, "AddSong")) return {};
  }
  return hash;
}

std::optional<SongData> DataMgr::GetMine(int id) {
  MySong* song = MySongs::Instance().Find(id);
  if (!song) return std::nullopt;
  SongData data(id, 0, 0, true, false);
  // No stored progress of this size: nothing to hash for.
  SqliteCommand any = songDb->getDbCommand();
  any.CommandText = "SELECT EXISTS(SELECT 1 FROM MySong WHERE size = ?)";
  any.Bind(static_cast<int64_t>(song->size));
  if (any.ExecuteScalar().value_or(0) != 1) return data;
  const std::string hash = MineHash(id, false);
  if (hash.empty()) return data;
  SqliteCommand get = songDb->getDbCommand();
  get.CommandText = "SELECT score, star, isFirstPass FROM MySong WHERE hash = ?";
  get.Bind(hash);
  SqliteReader reader = get.ExecuteReader();
  while (reader.Read()) data = SongData(id, reader.GetInt32(0), reader.GetInt32(1), true, reader.GetInt32(2) == 1);
  if (!reader.ok()) engine::Log::Error("DataMgr.GetSong (your song): " + reader.error());
  return data;
}

bool DataMgr::UpdateMine(const SongData& data, const char* op, const std::string& set, bool firstPass) {
  const std::string hash = MineHash(data.id, true);
  if (hash.empty()) return false;
  SqliteCommand cmd = songDb->getDbCommand();
  cmd.CommandText = "UPDATE MySong SET " + set + " WHERE hash = ?";
  if (firstPass) cmd.Bind(data.isFisrtPass ? 1 : 0);
  else cmd.Bind(data.score).Bind(data.star);
  cmd.Bind(hash);
  return RunMine(cmd, op);
}

void DataMgr::Init() {
  songDb.reset();  // close the old connection before the file is looked at again
  songDb = std::make_unique<SongDB>();
  SqliteCommand mine = songDb->getDbCommand();
  mine.CommandText = kMySongTable;
  RunMine(mine, "Init");
}

bool DataMgr::Ready(const char* op) {
  if (songDb) return true;
  engine::Log::Error(std::string("DataMgr.") + op + ": the database is not open (DataMgr.Init not run)");
  return false;
}

std::optional<SongData> DataMgr::GetSong(int id) {
  if (!Ready("GetSong")) return std::nullopt;
  if (MySongs::IsMine(id)) return GetMine(id);
  SqliteReader reader = songDb->getDataById(id);
  std::optional<SongData> song;
  while (reader.Read()) song.emplace(id, reader.GetInt32(1), reader.GetInt32(2), true, reader.GetInt32(4) == 1);
  if (!reader.ok()) engine::Log::Error("DataMgr.GetSong " + std::to_string(id) + ": " + reader.error());
  return song;
}

bool DataMgr::IsExist(int id) {
  if (MySongs::IsMine(id)) return MySongs::Instance().Find(id) != nullptr;
  return Ready("IsExist") && songDb->IsRowExist(id);
}

bool DataMgr::AddSong(int id) {
  if (!Ready("AddSong")) return false;
  if (MySongs::IsMine(id)) return !MineHash(id, true).empty();
  return songDb->addData(SongData(id, 0, 0, true, false)) >= 0;
}

bool DataMgr::UpdateSong(const SongData& data) {
  if (!Ready("UpdateSong")) return false;
  if (MySongs::IsMine(data.id)) return UpdateMine(data, "UpdateSong", "score = ?, star = ?", false);
  return songDb->UpdateData(data);
}

bool DataMgr::RaiseBest(const SongData& data) {
  if (!Ready("RaiseBest")) return false;
  if (MySongs::IsMine(data.id))
    return UpdateMine(data, "RaiseBest", "score = MAX(IFNULL(score, 0), ?), star = MAX(IFNULL(star, 0), ?)", false);
  return songDb->RaiseBest(data);
}

bool DataMgr::UpdateSongFirstPass(const SongData& data) {
  if (!Ready("UpdateSongFirstPass")) return false;
  if (MySongs::IsMine(data.id)) return UpdateMine(data, "UpdateSongFirstPass", "isFirstPass = ?", true);
  return songDb->UpdateFirstPass(data);
}

void DataMgr::Destroy() {
  if (songDb) songDb->close();
}
