#pragma once
// The player's own songs: every MP3 in the music folder ("<data>/music/", or the one given with
// --music-dir) is a song in the list after the catalog's, always unlocked. Its title comes from its
// tags (Id3Tags.h) or its file name; a MIDI file of the same name beside it gives its notes,
// otherwise they are found in the audio on its first play. A song's list index is kFirstIndex and
// up, in file-name order, for this scan only; its progress is kept by the hash of its content, so a
// renamed or moved file keeps it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/render/Sprite.h"
#include "game/data/DataMgr.h"
#include "game/notes/NoteData.h"
#include "game/songs/Id3Tags.h"

struct MySong {
  int index = 0;
  std::string path;   // the MP3
  std::string midi;   // "NAME.mid" beside it, or empty
  std::string title;  // what the list shows
  std::uint64_t size = 0;
  std::string hash;  // the content hash, filled on first need
  Id3Tags tags;      // where its picture is, among the rest
};

// Finding a song's notes in its audio, on a worker of its own; the list waits on `done`.
struct MySongAnalysis {
  std::atomic<bool> done{false};
  std::atomic<float> share{0};    // how far, 0..1
  std::atomic<bool> stop{false};  // set to give up
  bool ok = false;
  NoteList notes;
  float bpm = 0;
  std::string error;
};
// Uses the result kept beside the song when it is current; otherwise analyses and keeps it.
std::shared_ptr<MySongAnalysis> AnalyseMySong(const std::string& path);

class MySongs {
 public:
  static constexpr int kFirstIndex = DataMgr::kFirstOwnSong;
  static MySongs& Instance();
  MySongs();
  static bool IsMine(int index) { return index >= kFirstIndex; }

  // The folder; empty means "<persistent data folder>/music".
  void SetDir(std::string dir) { dir_ = std::move(dir); }
  std::string Dir() const;
  // Lists the folder again (no file is read but for its tags). A missing default folder is
  // created; a folder that cannot be read leaves the list empty and says why in lastError.
  void Scan();
  const std::vector<MySong>& Songs() const { return songs_; }
  MySong* Find(int index);
  // Copies a file the player dropped on the window into the folder (under a free name when its
  // own is taken) and adds it to the list; nullptr with `error` saying why when it is not an MP3
  // the game can play, is already in the folder, or cannot be copied.
  MySong* AddCopy(const std::string& source, std::string& error);
  // True when the folder's MP3s (names, sizes, times) are no longer those of the last Scan.
  bool Changed() const;
  // The song's content hash, computed the first time; empty (with `error`) when it cannot be read.
  std::string HashOf(MySong& song, std::string* error = nullptr);

  // The song's own picture for its cover, a square of kCoverSide pixels at most: read and
  // decoded on a worker the first time it is asked for, kept for the kCoversKept songs shown last.
  // Null while it is read, and for a song with no picture, or one too large (over kMaxCoverBytes)
  // or broken, which the list draws a cover of its own (the reason logged once).
  std::shared_ptr<engine::Sprite> Cover(int index);
  // True when a picture came in since the last call: the list shows it on its items.
  bool TakeCoverNews();
  static constexpr int kCoverSide = 256;
  static constexpr int kCoversKept = 32;
  static constexpr std::size_t kMaxCoverBytes = 4 << 20;

  // What went wrong with the last scan, for the player; empty when nothing did.
  std::string lastError;

 private:
  void Register();
  MySong& Append(const std::string& path);
  struct Seen {
    std::string name;
    std::uintmax_t size = 0;
    std::int64_t mtime = 0;
    bool operator==(const Seen&) const = default;
  };
  // The folder's MP3s as they are now, sorted by name; false when the folder cannot be read.
  bool Look(std::vector<Seen>& out) const;
  std::vector<Seen> seen_;
  std::string dir_;
  std::vector<MySong> songs_;

  struct CoverState {
    bool reading = true;
    std::shared_ptr<engine::Sprite> sprite;  // null: none to show
    std::uint64_t used = 0;                  // when it was last asked for
  };
  // What the cover worker hands back, by key; a null sprite with an empty reason: read too late
  // to be wanted, asked again when next shown.
  struct CoverResults {
    std::mutex mutex;
    std::vector<std::tuple<std::string, std::shared_ptr<engine::Sprite>, std::string>> ready;
    std::unordered_map<std::string, std::uint64_t> wanted;  // the last ask for each picture being read
    std::uint64_t asked = 0;                                // asks so far
  };
  void TakeCovers();
  std::unordered_map<std::string, CoverState> covers_;  // by path, size and picture place
  std::shared_ptr<CoverResults> coverResults_ = std::make_shared<CoverResults>();
  bool coverNews_ = false;
};
