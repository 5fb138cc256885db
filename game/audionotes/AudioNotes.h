#pragma once
// Any MP3 becomes a level: the file is decoded as a stream, its onsets and beats are found, and
// every beat that has a note on it becomes a NoteData (ascending timeAppear), the same list the
// note generator makes from a MIDI file, so the game thins and places it as it does any song's.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/audionotes/BeatNotes.h"
#include "game/notes/NoteData.h"

namespace audionotes {

// Songs shorter or longer than these are refused with a message saying so.
constexpr double kMinSongSeconds = 10;
constexpr double kMaxSongSeconds = 90 * 60;

struct AudioNotes {
  NoteList notes;
  float bpm = 0;  // the tempo that holds most of the song
  std::vector<TempoSection> tempo;
  std::vector<float> beats;   // seconds
  std::vector<float> onsets;  // seconds, when asked for
  double seconds = 0;         // length of the audio
  std::string warning;        // e.g. a file that breaks off part way, analysed up to there
};

struct AnalyseOptions {
  bool keepOnsets = false;
  // Share done (0..1); returning false stops the analysis, which then fails with "stopped".
  std::function<bool(float)> progress;
};

// False, with a message naming the file and the problem, for a file that is not MP3, too short or
// too long, or in which no level can be found (silence, a single held tone).
bool AnalyseMp3(const std::string& path, AudioNotes& out, std::string& error, const AnalyseOptions& options = {});

// ---- the result kept beside a song --------------------------------------------------------------
// The key of one exact file: its size, its modification time and a hash of its first and last
// megabyte. A file changed in any of these is analysed again.
struct FileKey {
  std::uint64_t size = 0;
  std::int64_t mtime = 0;  // nanoseconds since the file clock's epoch
  std::uint64_t hash = 0;
  bool operator==(const FileKey&) const = default;
};
bool KeyOfFile(const std::string& path, FileKey& key, std::string& error);
// The hash alone (first and last megabyte and the size): the same song under another name or
// place has the same one, so it keeps its progress.
std::string ContentHash(const FileKey& key);

// The cache file's first line, by which the song pipeline tells it from a MIDI file.
constexpr const char* kCacheMagic = "tiltrun-audio-notes 1";
// Where the result for `mp3` is kept: beside it, "NAME.mp3" -> "NAME.notes".
std::string CachePathFor(const std::string& mp3);
// Writes to a temporary file renamed into place, so a cache file is always whole.
bool WriteCache(const std::string& cachePath, const FileKey& key, const AudioNotes& result, std::string& error);
// True when the file holds a whole result for exactly this key (any key when `key` is null).
bool ReadCache(const std::string& cachePath, const FileKey* key, AudioNotes& out, std::string& error);
// The same from the bytes of a cache file (the song pipeline loads files as bytes).
bool IsCacheBytes(const std::uint8_t* data, std::size_t size);
bool ParseCache(const std::uint8_t* data, std::size_t size, const FileKey* key, AudioNotes& out, std::string& error);

// Analyses `mp3` unless a cache for it is current, then writes the cache. `fromCache` tells which.
bool NotesForMp3(const std::string& mp3, AudioNotes& out, std::string& error, bool* fromCache = nullptr,
                 const AnalyseOptions& options = {});

}  // namespace audionotes
