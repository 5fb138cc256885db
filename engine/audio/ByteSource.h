#pragma once
// Random-access bytes an audio clip decodes from: a file on disk, a buffer in memory, or anything
// that can serve reads at an offset (a download still arriving, for instance). A clip reads its
// source from the opening thread first and then from its decoding thread, never from two threads
// at once.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Total size in bytes.
  virtual int64_t size() const = 0;
  // Copies up to `count` bytes from `offset` into `dst`. Returns the number of bytes copied
  // (0 at or past the end) or -1 on a read error.
  virtual int64_t ReadAt(int64_t offset, void* dst, size_t count) = 0;
};

// Opens `path` for reading. Returns null and sets `error` when the file cannot be opened.
std::unique_ptr<ByteSource> OpenFileByteSource(const std::string& path, std::string* error);

// Serves the bytes of a buffer it owns.
std::unique_ptr<ByteSource> MakeMemoryByteSource(std::vector<unsigned char> bytes);

}  // namespace engine
