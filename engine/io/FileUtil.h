#pragma once
// File helpers. Writes are atomic: the data goes to a temporary file in the same folder, is
// flushed, and is renamed over the target, so a crash never leaves a half-written file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

bool ReadFile(const std::string& path, std::string* out, std::string* error = nullptr);
// Reads a regular file of at most `maxBytes`. Anything else is refused without being read: a
// larger file, a folder, a pipe or device (which could block or never end) and, with
// `refuseLinks`, a symbolic link (which may point out of the folder it lies in).
bool ReadFileCapped(const std::string& path, std::string* out, std::uint64_t maxBytes, std::string* error = nullptr,
                    bool refuseLinks = false);
// A file's bytes, mapped read-only where the system can: only the pages read are in memory, and
// they are the file's own (the system drops them under pressure and reads them again). For large
// files read here and there, such as fonts. Read whole into memory where mapping fails. The file
// must not shrink while it is open (system fonts, assets).
class MappedFile {
 public:
  static std::unique_ptr<MappedFile> Open(const std::string& path, std::string* error = nullptr);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  const unsigned char* data() const;
  std::size_t size() const { return size_; }

 private:
  MappedFile() = default;
  void* map_ = nullptr;
  std::size_t size_ = 0;
  std::string bytes_;  // when not mapped
};

bool WriteFileAtomic(const std::string& path, std::string_view data, std::string* error = nullptr);
// Appends `line` (which ends in '\n') to a log of lines at `path`, whole or not at all: a write cut
// short (a full disk) is taken back, and after a line torn earlier (by a crash) a new line is
// begun first. Held under a lock against other games appending to the same file. A file that
// would grow past `maxBytes` is first moved to `path` + ".1" (replacing the one before), so the
// newest lines are kept. False with `error` when the line could not be written.
bool AppendLine(const std::string& path, std::string_view line, std::uint64_t maxBytes, std::string* error = nullptr);
bool FileExists(const std::string& path);
bool EnsureDirectory(const std::string& path, std::string* error = nullptr);
// Joins two path parts with one separator.
std::string PathCombine(std::string_view a, std::string_view b);
// A temporary file name next to `path`, unique to this process and call.
std::string TempPathFor(const std::string& path);
// UTC time as 20261223T141530Z, for names of files moved aside.
std::string UtcStamp();

}  // namespace engine
