/*
 * Serves bytes at an offset, either from an open file or from an owned buffer; both classes are
 * local, so the two factory functions at the end are the way in. A file is checked and measured
 * once when opened; after that small reads are copied out of a buffered window and large ones go
 * straight to the descriptor. Either kind shortens a request that runs past the end. A file read
 * moves the window without a lock, so one source must not be read by two threads at once.
 */
#include "engine/audio/ByteSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace engine {
namespace {

class FileByteSource final : public ByteSource {
 public:
  // Takes ownership of the descriptor, which the destructor closes.
  FileByteSource(int fd, int64_t size) : fd_(fd), size_(size) {}
  ~FileByteSource() override { ::close(fd_); }

  int64_t size() const override { return size_; }

  // The decoder asks for a few bytes at a time (a frame header, then its body), so reads go
  // through one block-sized window instead of one system call each.
  int64_t ReadAt(int64_t offset, void* dst, size_t count) override {
    if (offset < 0) return -1;
    if (offset >= size_ || count == 0) return 0;
    count = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), size_ - offset));
    // A read of a window or more bypasses the buffer, whose contents stay valid for later small
    // reads.
    if (count >= kWindow) return ReadDirect(offset, dst, count);
    auto* out = static_cast<unsigned char*>(dst);
    size_t copied = 0;
    while (copied < count) {
      const int64_t at = offset + static_cast<int64_t>(copied);
      // The initial window size of 0 makes the first read fill it. A read across the window's end
      // takes two rounds: with bytes 0 to 65535 held, 10 bytes at 65530 copy 6, refill at 65536,
      // then copy 4.
      if (at < windowStart_ || at >= windowStart_ + windowSize_) {
        const int64_t got = ReadDirect(at, window_, kWindow);
        // Bytes already copied are reported as a short read; the error comes back only when there
        // are none.
        if (got <= 0) return copied > 0 ? static_cast<int64_t>(copied) : got;
        windowStart_ = at;
        windowSize_ = got;
      }
      const size_t inWindow = static_cast<size_t>(windowStart_ + windowSize_ - at);
      const size_t n = std::min(count - copied, inWindow);
      std::memcpy(out + copied, window_ + (at - windowStart_), n);
      copied += n;
    }
    return static_cast<int64_t>(copied);
  }

 private:
  static constexpr size_t kWindow = 64 * 1024;

  // Loops because pread may return less than asked. A result of 0 ends it early, as when the file
  // has shrunk since it was opened.
  int64_t ReadDirect(int64_t offset, void* dst, size_t count) {
    size_t done = 0;
    while (done < count) {
      const ssize_t got = ::pread(fd_, static_cast<unsigned char*>(dst) + done, count - done,
                                  static_cast<off_t>(offset + static_cast<int64_t>(done)));
      if (got < 0) {
        if (errno == EINTR) continue;
        return done > 0 ? static_cast<int64_t>(done) : -1;
      }
      if (got == 0) break;
      done += static_cast<size_t>(got);
    }
    return static_cast<int64_t>(done);
  }

  int fd_;
  int64_t size_;
  unsigned char window_[kWindow];
  int64_t windowStart_ = 0;
  int64_t windowSize_ = 0;
};

class MemoryByteSource final : public ByteSource {
 public:
  explicit MemoryByteSource(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}

  int64_t size() const override { return static_cast<int64_t>(bytes_.size()); }

  int64_t ReadAt(int64_t offset, void* dst, size_t count) override {
    if (offset < 0) return -1;
    if (offset >= size() || count == 0) return 0;
    // The offset is below the size here, so the unsigned subtraction cannot wrap.
    const size_t n = std::min(count, bytes_.size() - static_cast<size_t>(offset));
    std::memcpy(dst, bytes_.data() + offset, n);
    return static_cast<int64_t>(n);
  }

 private:
  std::vector<unsigned char> bytes_;
};

}  // namespace

std::unique_ptr<ByteSource> OpenFileByteSource(const std::string& path, std::string* error) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come; the type is checked
  // on the open descriptor, so nothing can be swapped in between.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (error) *error = path + ": cannot open (" + std::strerror(errno) + ")";
    return nullptr;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const char* kind = S_ISDIR(st.st_mode)    ? "a folder"
                       : S_ISFIFO(st.st_mode) ? "a pipe (FIFO)"
                       : S_ISCHR(st.st_mode)  ? "a character device"
                       : S_ISBLK(st.st_mode)  ? "a block device"
                       : S_ISSOCK(st.st_mode) ? "a socket"
                                              : "not a file";
    ::close(fd);
    if (error) *error = path + ": not a regular file (" + kind + ")";
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return std::make_unique<FileByteSource>(fd, static_cast<int64_t>(st.st_size));
}

std::unique_ptr<ByteSource> MakeMemoryByteSource(std::vector<unsigned char> bytes) {
  return std::make_unique<MemoryByteSource>(std::move(bytes));
}

}  // namespace engine
