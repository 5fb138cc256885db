#include "engine/net/StagedFile.h"

#include <fcntl.h>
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
  std::string pattern = (folder / leaf).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkostemps(name.data(), 5, O_CLOEXEC);
  if (fd < 0) {
    error = "Cannot create " + pattern + ": " + std::strerror(errno);
    return false;
  }
  ::fchmod(fd, 0644);
  fd_ = fd;
  dest_ = destPath;
  temp_ = name.data();
  return true;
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
  if (::close(fd_) != 0 && ok) {
    ok = false;
    error = "Cannot close " + temp_ + ": " + std::strerror(errno);
  }
  fd_ = -1;
  if (ok && std::rename(temp_.c_str(), dest_.c_str()) != 0) {
    ok = false;
    error = "Cannot move " + temp_ + " to " + dest_ + ": " + std::strerror(errno);
  }
  if (!ok) {
    ::unlink(temp_.c_str());
  }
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
    std::error_code rm;
    if (it->is_regular_file(rm) && fs::remove(it->path(), rm)) ++removed;
  }
  return removed;
}

}  // namespace engine
