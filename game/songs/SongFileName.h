#pragma once
// Song names come from the song table and become cache file names ("Name.mp3", "Name.bin").
// A name must stay one plain file name inside the cache folder, whatever the table says.
#include <cstddef>
#include <string>

// The longest name accepted. A file name holds at most 255 bytes on the file systems phones and
// desktops use, and the longest one made from a song's name is its download's temporary file:
// "." + name + ".mp3" + ".XXXXXX.part".
inline constexpr std::size_t kMaxSongNameBytes = 255 - (1 + 4 + 12);

// True when `name` can name a cache file. Otherwise false, with `reason` (when given) saying why:
// empty, longer than kMaxSongNameBytes, a path separator, "..", a NUL or another control character.
bool IsSafeSongName(const std::string& name, std::string* reason = nullptr);

// The cache file of a song: the persistent data folder joined with name + extension.
// Call only with a name IsSafeSongName accepts.
std::string SongCachePath(const std::string& name, const std::string& extension);

// Logs "Refused song name ..." as an error and returns false for a name that cannot name a file.
bool CheckSongName(const std::string& name, const char* operation);
