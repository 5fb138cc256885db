#pragma once
// The game's way to the song-progress database: a song is unlocked exactly when it has a row.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/core/Backoff.h"
#include "engine/core/Object.h"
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
  // Every song's progress by id, in one read (none when the read failed, which is logged).
  std::unordered_map<int, SongData> GetAllSongs();
  // Inserts (id, 0, 0, unlocked, not passed). False on failure, which is logged.
  bool AddSong(int id);
  // Writes score and star; the first-pass flag stays as stored.
  bool UpdateSong(const SongData& data);
  bool UpdateSongFirstPass(const SongData& data);
  // Stores score and star where they beat the stored ones, each on its own; neither is ever
  // lowered, also when another game on the same data folder stored a better one meanwhile.
  bool RaiseBest(const SongData& data);
  void Destroy();

  // Stores a run's grade (RaiseBest, with the row made when it is missing). A grade that cannot
  // be stored now (a full disk, a read-only folder, a database that did not open) is kept and
  // tried again every frame once its delay is up (0.5 s doubling up to 30 s), and at the end of
  // the game; its first failure is one error line, its later success one info line. True when
  // stored now.
  bool StoreGrade(const SongData& data);
  // Tries the kept grades again when their delay is up, or at once with `now`. True when none is
  // left waiting.
  bool RetryPending(bool now = false);
  bool IsPending(int id) const { return pending_.count(id) != 0; }
  const std::map<int, SongData>& pending() const { return pending_; }
  // Why the last try failed.
  const std::string& pendingError() const { return pendingError_; }
  // Whether the database is open for writing.
  bool IsWritable() const { return songDb && songDb->isOpen() && !songDb->isReadOnly(); }
  static void SetRetryDelays(double first, double most);

 private:
  bool Ready(const char* op);
  bool TryStore(const SongData& data, std::string* why);
  void ScheduleRetry();

  std::map<int, SongData> pending_;
  std::string pendingError_;
  engine::Backoff retry_{0.5, 30.0};
  engine::ObjRef<engine::Object> retrier_;
};
