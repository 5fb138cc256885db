#pragma once
// The game's way to the song-progress database: a catalog song is unlocked exactly when it has a
// row. The player's own songs (game/songs/MySongs.h) are always unlocked; the same calls keep their
// progress in a table of their own, by content hash.
#include <cstdint>
#include <functional>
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

  // The player's own songs have list indexes from kFirstOwnSong on. Their progress is kept by the
  // content hash of the file, which the song list gives: the size alone when `withHash` is false
  // (cheap: a scan hashes only songs of a size with stored progress), the hash too otherwise.
  // False when the index names no song or its file cannot be read (which the giver logs).
  static constexpr int kFirstOwnSong = 1000000;
  static bool IsOwnSong(int id) { return id >= kFirstOwnSong; }
  struct OwnKey {
    std::string hash;
    std::uint64_t size = 0;
  };
  using OwnKeyFn = std::function<bool(int id, bool withHash, OwnKey& key)>;
  void SetOwnSongKeys(OwnKeyFn keys) { ownKeys_ = std::move(keys); }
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
  // The song's content hash; with `create` its row is made first. Empty on failure (logged).
  std::string MineHash(int id, bool create);
  std::optional<SongData> GetMine(int id);
  bool UpdateMine(const SongData& data, const char* op, const std::string& set, bool firstPass);

  bool TryStore(const SongData& data, std::string* why);
  void ScheduleRetry();

  OwnKeyFn ownKeys_;
  std::map<int, SongData> pending_;
  std::string pendingError_;
  engine::Backoff retry_{0.5, 30.0};
  engine::ObjRef<engine::Object> retrier_;
};
