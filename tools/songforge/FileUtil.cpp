/*
 * Reads and writes whole files, returning false with a message in `error` when a step fails. The
 * atomic writer fills a hidden sibling file, forces it to disk and only then renames it over the
 * target, so a failure before the rename leaves the old file as it was.
 */
#include "tools/songforge/FileUtil.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace songforge {

// "a/song.mid" becomes "a/.song.mid.part". The name is fixed per target, so one path needs one
// writer at a time.
std::filesystem::path TempPathFor(const std::filesystem::path& path) {
  std::string name = ".";
  name += path.filename().string();
  name += ".part";
  return path.parent_path() / name;
}

bool ReadFile(const std::filesystem::path& path, std::vector<uint8_t>& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  // Replaces whatever `out` held; an empty file gives an empty vector and still succeeds.
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = "cannot read " + path.string();
    return false;
  }
  return true;
}

bool WriteFile(const std::filesystem::path& path, std::span<const uint8_t> bytes, std::string& error) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    error = "cannot write " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first in the test so the file is closed even after a short write, and because
  // buffered data may fail only here.
  if (std::fclose(f) != 0 || !written) {
    error = "cannot write " + path.string() + ": " + std::strerror(errno);
    std::remove(path.c_str());
    return false;
  }
  return true;
}

bool WriteFileAtomic(const std::filesystem::path& path, std::span<const uint8_t> bytes, std::string& error) {
  const std::filesystem::path temp = TempPathFor(path);
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (f == nullptr) {
    error = "cannot write " + temp.string() + ": " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fflush hands the buffer to the system before fsync forces it to disk; the other order would
  // miss buffered bytes.
  const bool flushed = std::fflush(f) == 0 && ::fsync(fileno(f)) == 0;
  // Closed on its own line so that an earlier failure can't skip it.
  const bool closed = std::fclose(f) == 0;
  if (!written || !flushed || !closed) {
    error = "cannot write " + temp.string() + ": " + std::strerror(errno);
    std::remove(temp.c_str());
    return false;
  }
  std::error_code ec;
  // The error_code form reports failure without throwing, so the temporary file can still be
  // removed.
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    error = "cannot rename " + temp.string() + " to " + path.string() + ": " + ec.message();
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

bool WriteFileAtomic(const std::filesystem::path& path, std::string_view text, std::string& error) {
  return WriteFileAtomic(path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                         error);
}

}  // namespace songforge
