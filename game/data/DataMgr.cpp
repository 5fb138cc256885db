#include "game/data/DataMgr.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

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
  songDb = std::make_unique<SongDB>();
}

bool DataMgr::Ready(const char* op) {
  if (songDb) return true;
  engine::Log::Error(std::string("DataMgr.") + op + ": the database is not open (DataMgr.Init not run)");
  return false;
}

std::optional<SongData> DataMgr::GetSong(int id) {
  if (!Ready("GetSong")) return std::nullopt;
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
  if (!reader.ok()) {
    engine::Log::Error("DataMgr.GetAllSongs: " + reader.error());
    songs.clear();
  }
  return songs;
}

bool DataMgr::IsExist(int id) { return Ready("IsExist") && songDb->IsRowExist(id); }

bool DataMgr::AddSong(int id) { return Ready("AddSong") && songDb->addData(SongData(id, 0, 0, true, false)) >= 0; }

bool DataMgr::UpdateSong(const SongData& data) { return Ready("UpdateSong") && songDb->UpdateData(data); }

bool DataMgr::RaiseBest(const SongData& data) { return Ready("RaiseBest") && songDb->RaiseBest(data); }

bool DataMgr::UpdateSongFirstPass(const SongData& data) {
  return Ready("UpdateSongFirstPass") && songDb->UpdateFirstPass(data);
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
  // A folder that was read-only (or a file that would not open) may be writable again.
  if (!songDb->isOpen() || songDb->isReadOnly()) songDb->Reopen();
  if (!songDb->isOpen()) {
    *why = "the song database " + songDb->databasePath() + " cannot be opened";
    return false;
  }
  return songDb->StoreGrade(data, why);
}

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
  if (auto it = pending_.find(data.id); it != pending_.end()) {
    best.star = std::max(best.star, it->second.star);
    best.score = std::max(best.score, it->second.score);
  }
  std::string why;
  if (TryStore(best, &why)) {
    pending_.erase(data.id);
    return true;
  }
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
  ScheduleRetry();
  return false;
}
