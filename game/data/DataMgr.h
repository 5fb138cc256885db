#pragma once
// The game's way to the song-progress database: a catalog song is unlocked exactly when it has a
// row. The player's own songs (MySongs.h) are always unlocked; the same calls keep their progress
// in a table of their own, by content hash.
#include <memory>
#include <optional>
#include <string>

#include "game/base/Singleton.h"
#include "game/data/SongDB.h"
#include "game/data/SongData.h"

class DataMgr : public Singleton<DataMgr> {
 public:
  std::unique_ptr<SongDB> songDb;

  // Opens the database, copying the packaged one on the first start. Synchronous.
  void Init();
  // The song's progress, or none when it has no row (or the read failed, which is logged).
  std::optional<SongData> GetSong(int id);
  bool IsExist(int id);
  // Inserts (id, 0, 0, unlocked, not passed). False on failure, which is logged.
  bool AddSong(int id);
  // Writes score and star; the first-pass flag stays as stored.
  bool UpdateSong(const SongData& data);
  bool UpdateSongFirstPass(const SongData& data);
  // Stores score and star where they beat the stored ones, each on its own; neither is ever
  // lowered, also when another game on the same data folder stored a better one meanwhile.
  bool RaiseBest(const SongData& data);
  void Destroy();

 private:
  bool Ready(const char* op);
  // The song's content hash; with `create` its row is made first. Empty on failure (logged).
  std::string MineHash(int id, bool create);
  std::optional<SongData> GetMine(int id);
  bool UpdateMine(const SongData& data, const char* op, const std::string& set, bool firstPass);
};
