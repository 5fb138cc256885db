#include "game/data/DataMgr.h"

#include "engine/core/Log.h"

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
