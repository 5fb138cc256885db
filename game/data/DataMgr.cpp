/*
 * Sends song progress to one of two tables by id: ids from kFirstOwnSong on go to MySong through
 * the content hash, lower ones to the catalog table in SongDB. Both share the connection that Init
 * opens, so Init comes before the calls that touch the database. A run's grade goes through
 * StoreGrade, which keeps in pending_ what could not be written. A GradeRetry object then calls
 * RetryPending each frame, which empties that map as the writes succeed.
 */
#include "game/data/DataMgr.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

// The player's own songs keep their progress in a table of their own, keyed by the content hash
// of the file, so a renamed or moved file keeps it; the size lets a scan skip hashing the files
// that have no stored progress at all.
namespace {
constexpr const char* kMySongTable =
    "CREATE TABLE IF NOT EXISTS MySong (hash TEXT PRIMARY KEY, size INT, score INT, star INT, isFirstPass INT)";

// A negative count is the failure mark. Zero changed rows is a success, as when INSERT OR IGNORE
// finds the hash already there and keeps the stored progress.
bool RunMine(SqliteCommand& cmd, const char* op) {
  if (cmd.ExecuteNonQuery() >= 0) return true;
  engine::Log::Error(std::string("DataMgr.") + op + " (your song): " + cmd.error());
  return false;
}
}  // namespace

// Does not check songDb itself: callers come here after Ready or TryStore has seen it set.
std::string DataMgr::MineHash(int id, bool create) {
  OwnKey key;
  if (!ownKeys_ || !ownKeys_(id, true, key)) return {};
  const std::string hash = key.hash;
  if (create) {
    SqliteCommand add = songDb->getDbCommand();
    add.CommandText = "INSERT OR IGNORE INTO MySong (hash, size, score, star, isFirstPass) VALUES (?, ?, 0, 0, 0)";
    add.Bind(hash).Bind(static_cast<int64_t>(key.size));
    if (!RunMine(add, "AddSong")) return {};
  }
  return hash;
}

std::optional<SongData> DataMgr::GetMine(int id) {
  OwnKey key;
  if (!ownKeys_ || !ownKeys_(id, false, key)) return std::nullopt;
  SongData data(id, 0, 0, true, false);
  // No stored progress of this size: nothing to hash for.
  SqliteCommand any = songDb->getDbCommand();
  // Size is only a filter. Two files of 4,000,000 bytes both pass it, and the hash below then
  // tells which one has the progress.
  any.CommandText = "SELECT EXISTS(SELECT 1 FROM MySong WHERE size = ?)";
  any.Bind(static_cast<int64_t>(key.size));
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

// `set` is pasted into the SQL, so it must be fixed text whose placeholders match `firstPass`: one
// for the flag when true, score then star when false. MineHash makes the row first, since an
// UPDATE without a row would change nothing and still count as success.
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

namespace {

std::string Describe(const SongData& d) {
  return "song " + std::to_string(d.id) + " (" + std::to_string(d.star) + " stars, score " + std::to_string(d.score) +
         ")";
}

}  // namespace

// Tries the kept grades again, once a frame, for as long as any waits.
class GradeRetry : public engine::Behaviour {
 public:
  unsigned UpdatePhases() const override { return kUsesUpdate; }
  void Update() override { DataMgr::Instance().RetryPending(); }
};
TILTRUN_COMPONENT(GradeRetry);

void DataMgr::Init() {
  songDb.reset();  // close the old connection before the file is looked at again
  // A bare assignment would build the new SongDB while the old one still lived, hence the reset
  // first.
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
  if (IsOwnSong(id)) return GetMine(id);
  // Columns come as id, score, star, unlock, first pass, hence index 4 for the flag. The stored
  // unlock value is not read, because having a row is what unlocks a song.
  SqliteReader reader = songDb->getDataById(id);
  std::optional<SongData> song;
  while (reader.Read()) song.emplace(id, reader.GetInt32(1), reader.GetInt32(2), true, reader.GetInt32(4) == 1);
  if (!reader.ok()) engine::Log::Error("DataMgr.GetSong " + std::to_string(id) + ": " + reader.error());
  return song;
}

std::unordered_map<int, SongData> DataMgr::GetAllSongs() {
  std::unordered_map<int, SongData> songs;
  if (!Ready("GetAllSongs")) return songs;
  SqliteReader reader = songDb->getAllData();
  while (reader.Read()) {
    int id = reader.GetInt32(0);
    songs.insert_or_assign(id, SongData(id, reader.GetInt32(1), reader.GetInt32(2), true, reader.GetInt32(4) == 1));
  }
  // An error partway drops the rows already read, so a caller never takes half a table for the
  // whole.
  if (!reader.ok()) {
    engine::Log::Error("DataMgr.GetAllSongs: " + reader.error());
    songs.clear();
  }
  return songs;
}

bool DataMgr::IsExist(int id) {
  if (IsOwnSong(id)) {
    OwnKey key;
    return ownKeys_ && ownKeys_(id, false, key);
  }
  return Ready("IsExist") && songDb->IsRowExist(id);
}

// Adding twice differs by table: an own song with a row succeeds unchanged, while a catalog id
// with a row breaks the primary key in addData and gives false.
bool DataMgr::AddSong(int id) {
  if (!Ready("AddSong")) return false;
  if (IsOwnSong(id)) return !MineHash(id, true).empty();
  return songDb->addData(SongData(id, 0, 0, true, false)) >= 0;
}

bool DataMgr::UpdateSong(const SongData& data) {
  if (!Ready("UpdateSong")) return false;
  if (IsOwnSong(data.id)) return UpdateMine(data, "UpdateSong", "score = ?, star = ?", false);
  return songDb->UpdateData(data);
}

// Compares inside the UPDATE, column by column: with 900 points and 1 star stored, a run of 700
// points and 3 stars leaves 900 and 3.
bool DataMgr::RaiseBest(const SongData& data) {
  if (!Ready("RaiseBest")) return false;
  if (IsOwnSong(data.id))
    return UpdateMine(data, "RaiseBest", "score = MAX(IFNULL(score, 0), ?), star = MAX(IFNULL(star, 0), ?)", false);
  return songDb->RaiseBest(data);
}

bool DataMgr::UpdateSongFirstPass(const SongData& data) {
  if (!Ready("UpdateSongFirstPass")) return false;
  if (IsOwnSong(data.id)) return UpdateMine(data, "UpdateSongFirstPass", "isFirstPass = ?", true);
  return songDb->UpdateFirstPass(data);
}

void DataMgr::Destroy() {
  if (songDb) songDb->close();
}

void DataMgr::SetRetryDelays(double first, double most) { Instance().retry_.SetDelays(first, most); }

bool DataMgr::TryStore(const SongData& data, std::string* why) {
  if (!songDb) {
    *why = "the song database is not open";
    return false;
  }
  if (IsOwnSong(data.id)) {
    if (RaiseBest(data)) return true;
    *why = "the progress of your song could not be stored";
    return false;
  }
  // A folder that was read-only (or a file that would not open) may be writable again.
  if (!songDb->isOpen() || songDb->isReadOnly()) songDb->Reopen();
  if (!songDb->isOpen()) {
    *why = "the song database " + songDb->databasePath() + " cannot be opened";
    return false;
  }
  return songDb->StoreGrade(data, why);
}

// The retry object is kept across scene loads, so grades still waiting are tried again in whatever
// scene comes next.
void DataMgr::ScheduleRetry() {
  retry_.Failed();
  if (!retrier_) {
    engine::GameObject* go = engine::GameObject::Create("GradeRetry");
    go->AddComponent<GradeRetry>();
    engine::Object::DontDestroyOnLoad(go);
    retrier_ = go;
  }
}

bool DataMgr::StoreGrade(const SongData& data) {
  SongData best = data;
  // The new entry will replace the waiting one, so the two are merged first: 3 stars with 700
  // points over a waiting 2 stars with 800 becomes 3 stars with 800.
  if (auto it = pending_.find(data.id); it != pending_.end()) {
    best.star = std::max(best.star, it->second.star);
    best.score = std::max(best.score, it->second.score);
  }
  std::string why;
  if (TryStore(best, &why)) {
    pending_.erase(data.id);
    return true;
  }
  // Must be read before the insert. Only the failure that starts the waiting list logs here and
  // resets the delay; later ones join the list and leave the running delay alone.
  const bool first = pending_.empty();
  pending_.insert_or_assign(data.id, best);
  pendingError_ = why;
  if (first) {
    engine::Log::Error("DataMgr: the grade of " + Describe(best) + " could not be stored: " + why +
                       "; it is kept and stored as soon as it can be");
    retry_.Reset();
    ScheduleRetry();
  }
  return false;
}

bool DataMgr::RetryPending(bool now) {
  if (pending_.empty()) return true;
  if (!now && !retry_.Due()) return false;
  for (auto it = pending_.begin(); it != pending_.end();) {
    std::string why;
    if (TryStore(it->second, &why)) {
      engine::Log::Info("DataMgr: the grade of " + Describe(it->second) + " is stored now");
      it = pending_.erase(it);
    } else {
      pendingError_ = why;
      ++it;
    }
  }
  if (pending_.empty()) {
    retry_.Reset();
    return true;
  }
  // Once per pass, not per grade, so three failing grades lengthen the delay by one step.
  ScheduleRetry();
  return false;
}
