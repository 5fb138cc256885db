#include "engine/net/StagedFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace engine {
namespace fs = std::filesystem;

StagedFile::~StagedFile() { Discard(); }

bool StagedFile::Open(const std::string& destPath, std::string& error) {
  Discard();
  fs::path dest(destPath);
  if (destPath.empty() || !dest.has_filename()) {
    error = "Invalid destination path \"" + destPath + "\"";
    return false;
  }
  std::error_code ec;
  fs::path folder = dest.parent_path();
  if (!folder.empty() && !fs::is_directory(folder, ec)) {
    fs::create_directories(folder, ec);
    if (ec) {
      error = "Cannot create folder " + folder.string() + ": " + ec.message();
      return false;
    }
  }
  // A unique name per download: two downloads of the same file may run at once (menu music and
  // the player's pick), and each must rename only its own complete copy.
  std::string leaf = ".";  // appended piecewise: g++ 12 warns falsely on "." + string
  leaf += dest.filename().string();
  leaf += ".XXXXXX.part";
  const std::string pattern = (folder / leaf).string();
  // The file is locked for as long as it is written: another process's start-up sweep takes only
  // temporary files nobody holds. A sweep may open the new file before the lock is taken and
  // remove it; then its link count reads 0 here and a new name is drawn.
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkostemps(name.data(), 5, O_CLOEXEC);
    if (fd < 0) {
      error = "Cannot create " + pattern + ": " + std::strerror(errno);
      return false;
    }
    struct stat info {};
    int locked;
    while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (locked != 0 || ::fstat(fd, &info) != 0) {
      error = "Cannot lock " + std::string(name.data()) + ": " + std::strerror(errno);
      ::close(fd);
      ::unlink(name.data());
      return false;
    }
    if (info.st_nlink == 0) {
      ::close(fd);
      continue;
    }
    ::fchmod(fd, 0644);
    fd_ = fd;
    dest_ = destPath;
    temp_ = name.data();
    return true;
  }
  error = "Cannot create " + pattern + ": removed by another process again and again";
  return false;
}

bool StagedFile::Write(const void* data, std::size_t size, std::string& error) {
  if (fd_ < 0) {
    error = "Write to a file that is not open";
    return false;
  }
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd_, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = "Cannot write " + temp_ + ": " + std::strerror(errno);
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool StagedFile::Commit(std::string& error) {
  if (fd_ < 0) {
    error = "Commit of a file that is not open";
    return false;
  }
  // Without the flush a crash right after the rename could leave a named but empty file, which
  // the song cache would take for a complete one.
  bool ok = ::fsync(fd_) == 0;
  if (!ok) error = "Cannot flush " + temp_ + ": " + std::strerror(errno);
  // Renamed while still open and locked, so no sweep can take it between the two.
  if (ok && std::rename(temp_.c_str(), dest_.c_str()) != 0) {
    ok = false;
    error = "Cannot move " + temp_ + " to " + dest_ + ": " + std::strerror(errno);
  }
  if (!ok) ::unlink(temp_.c_str());
  ::close(fd_);  // the data is flushed and in place: a failing close cannot lose it any more
  fd_ = -1;
  temp_.clear();
  return ok;
}

void StagedFile::Discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}

int StagedFile::RemoveLeftovers(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  int removed = 0;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    // "." + destination name + "." + six random characters + ".part"
    constexpr size_t kTail = 1 + 6 + 5;
    if (name.size() < 2 + kTail || name[0] != '.' || name.compare(name.size() - 5, 5, ".part") != 0 ||
        name[name.size() - kTail] != '.')
      continue;
    const std::string path = it->path().string();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    // A file some process still writes is locked by it: a live download, not a leftover.
    struct stat opened {
    }, named{};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
        ::lstat(path.c_str(), &named) == 0 && named.st_ino == opened.st_ino && named.st_dev == opened.st_dev &&
        ::unlink(path.c_str()) == 0)
      ++removed;
    ::close(fd);
  }
  return removed;
}

}  // namespace engine
