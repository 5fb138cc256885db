/*
 * Reads, maps, replaces and appends to files, with a few path helpers beside them. Failures come
 * back as false or null with a message in the optional error string, and the readers fill the
 * output only once the whole read has succeeded. Mapping falls back to a plain read where it
 * cannot be used. Whole-file writes go through a temporary neighbour and a rename, while appends
 * lock the file itself, so that several processes can share one log.
 */
#include "engine/io/FileUtil.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace engine {

namespace fs = std::filesystem;

bool ReadFile(const std::string& path, std::string* out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  // Sized to the file first: a string stream doubles its buffer as it fills and hands it over
  // whole, up to twice the file's size, held as long as the text is (a font: 8 MiB for 5).
  std::string text;
  std::error_code ec;
  // The size is only a hint for the reservation; when it cannot be had, the text simply grows as
  // it is read.
  const std::uintmax_t size = fs::file_size(path, ec);
  if (!ec) text.reserve(static_cast<std::size_t>(size));
  // The last, short chunk makes read fail with gcount above zero and is still appended: 150,000
  // bytes come as 65,536, 65,536 and 18,928. The read after it gets nothing and ends the loop.
  char chunk[1 << 16];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) text.append(chunk, static_cast<std::size_t>(in.gcount()));
  if (in.bad()) {
    if (error) *error = "cannot read " + path;
    return false;
  }
  *out = std::move(text);
  return true;
}

std::unique_ptr<MappedFile> MappedFile::Open(const std::string& path, std::string* error) {
  std::unique_ptr<MappedFile> file(new MappedFile);
#ifndef __EMSCRIPTEN__  // the browser's files are in memory already
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = "cannot open " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  struct stat info {};
  // An empty file cannot be mapped, and a pipe or device has no useful size, so these go to
  // ReadFile below, as does a failed mmap.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    void* at = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (at != MAP_FAILED) {
      ::close(fd);
      // The mapping outlives the closed descriptor; map_ and size_ are what the destructor needs
      // to release it.
      file->map_ = at;
      file->size_ = static_cast<std::size_t>(info.st_size);
      return file;
    }
  }
  ::close(fd);
#endif
  if (!ReadFile(path, &file->bytes_, error)) return nullptr;
  file->size_ = file->bytes_.size();
  return file;
}

MappedFile::~MappedFile() {
#ifndef __EMSCRIPTEN__
  if (map_) ::munmap(map_, size_);
#endif
}

const unsigned char* MappedFile::data() const {
  // A null map_ means that the content is in bytes_.
  return map_ ? static_cast<const unsigned char*>(map_) : reinterpret_cast<const unsigned char*>(bytes_.data());
}

bool ReadFileCapped(const std::string& path, std::string* out, std::uint64_t maxBytes, std::string* error,
                    bool refuseLinks) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  // Non-blocking, so that opening a pipe does not wait for a writer; the type is checked next.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (refuseLinks ? O_NOFOLLOW : 0));
  if (fd < 0) {
    if (errno == ELOOP) return fail(path + " is a symbolic link, not a file");
    return fail("cannot open " + path + ": " + std::strerror(errno));
  }
  struct stat info {};
  // Type and size are asked of the open descriptor, not the path, so they belong to the very file
  // that is read.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return fail(path + " is not a regular file");
  }
  // A file of exactly maxBytes is still accepted.
  if (static_cast<std::uint64_t>(info.st_size) > maxBytes) {
    ::close(fd);
    return fail(path + " is larger than " + std::to_string(maxBytes) + " bytes (" + std::to_string(info.st_size) + ")");
  }
  std::string text;
  text.resize(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  // A file that grows while it is read is read up to the size it had.
  while (done < text.size()) {
    const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, because close may change errno.
      const int e = errno;
      ::close(fd);
      return fail("cannot read " + path + ": " + std::strerror(e));
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // If the file shrank meanwhile, read returned 0 early and the unfilled tail is cut off here.
  text.resize(done);
  *out = std::move(text);
  return true;
}

std::string TempPathFor(const std::string& path) {
  // The process id keeps names of different processes apart, the counter those within one process.
  // The name stays in the target's folder, so the later rename does not cross file systems.
  static std::atomic<unsigned> counter{0};
  return path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

bool WriteFileAtomic(const std::string& path, std::string_view data, std::string* error) {
  std::error_code ec;
  fs::path parent = fs::path(path).parent_path();
  // The result is not checked here: without the folder, the open below fails and reports it.
  if (!parent.empty()) fs::create_directories(parent, ec);
  std::string tmp = TempPathFor(path);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (error) *error = "cannot create " + tmp + ": " + std::strerror(errno);
    return false;
  }
  size_t done = 0;
  // One write may take only part of the data, so it goes on from done; empty data leaves an empty
  // file.
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (error) *error = "cannot write " + tmp + ": " + std::strerror(errno);
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    if (error) *error = "cannot flush " + tmp + ": " + std::strerror(errno);
    ::unlink(tmp.c_str());
    return false;
  }
  // Swaps the file in one step, so a reader opening path gets the old content or the new. The
  // flush comes before it so that the name does not reach the disk ahead of the data.
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    if (error) *error = "cannot rename " + tmp + " to " + path + ": " + std::strerror(errno);
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

bool AppendLine(const std::string& path, std::string_view line, std::uint64_t maxBytes, std::string* error) {
  auto fail = [&](const std::string& what, int fd) {
    // The message is built before close, while errno still holds the cause.
    if (error) *error = what + " " + path + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return false;
  };
  for (int attempt = 0;; ++attempt) {
    // Reading is needed as well, for the look at the last byte below.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return fail("cannot open", -1);
    int locked;
    while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    struct stat opened {
    }, named{};
    if (locked != 0 || ::fstat(fd, &opened) != 0) return fail("cannot lock", fd);
    // Another game moved the file aside while this one waited for the lock: append to the new one.
    if (::stat(path.c_str(), &named) != 0 || named.st_ino != opened.st_ino || named.st_dev != opened.st_dev) {
      ::close(fd);
      if (attempt < 4) continue;
      // No system call failed here, so errno is set for the message that fail builds.
      errno = EAGAIN;
      return fail("cannot keep hold of", -1);
    }
    const auto size = static_cast<std::uint64_t>(opened.st_size);
    // With maxBytes 1000 and 990 bytes in the file, a line of 10 still fits and one of 20 moves
    // the file aside. An empty file takes a line of any length, and the fifth try appends past the
    // limit rather than lose the line.
    if (size > 0 && size + line.size() > maxBytes && attempt < 4) {
      // Renamed while locked; the next try opens the new, empty file.
      const std::string older = path + ".1";
      if (::rename(path.c_str(), older.c_str()) != 0) return fail("cannot move aside", fd);
      ::close(fd);
      continue;
    }
    std::string text;
    char last = '\n';
    // If the last byte cannot be read, the file is taken to end in a newline.
    if (size > 0 && ::pread(fd, &last, 1, static_cast<off_t>(size - 1)) != 1) last = '\n';
    if (last != '\n') text += '\n';  // the line before was torn: begin a new one
    text.append(line);
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // A write that returns 0 need not set errno, so a full disk is assumed then. The value is
        // kept because ftruncate may overwrite it.
        const int why = errno ? errno : ENOSPC;
        // Nothing of a line or the whole of it: what went out is taken back.
        if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        }
        errno = why;
        return fail("cannot append to", fd);
      }
      done += static_cast<size_t>(n);
    }
    ::close(fd);
    return true;
  }
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  // The overload with an error code does not throw; a path that cannot be examined counts as
  // absent.
  return fs::is_regular_file(path, ec);
}

bool EnsureDirectory(const std::string& path, std::string* error) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) return true;
  fs::create_directories(path, ec);
  if (ec) {
    if (error) *error = "cannot create folder " + path + ": " + ec.message();
    return false;
  }
  return true;
}

std::string PathCombine(std::string_view a, std::string_view b) {
  if (a.empty()) return std::string(b);
  if (b.empty()) return std::string(a);
  std::string r(a);
  // Exactly one slash joins the parts: "data/" and "/a.txt" give "data/a.txt", so a leading slash
  // in b does not restart at the root unless a is empty.
  if (r.back() != '/') r += '/';
  while (!b.empty() && b.front() == '/') b.remove_prefix(1);
  r += b;
  return r;
}

std::string UtcStamp() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  // Fixed width with the year first, so stamps sorted as text are in order of time.
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
  return buf;
}

}  // namespace engine
