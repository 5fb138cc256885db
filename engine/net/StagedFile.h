#pragma once
// A file written beside its destination under a temporary name and moved into place only when
// complete, so readers of the destination see the old file or the whole new one, never a part.
#include <cstddef>
#include <string>

namespace engine {

class StagedFile {
 public:
  StagedFile() = default;
  ~StagedFile();  // discards an uncommitted file
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Creates "<folder of dest>/.<name of dest>.XXXXXX.part" (and missing folders).
  bool Open(const std::string& destPath, std::string& error);
  bool Write(const void* data, std::size_t size, std::string& error);
  // Flushes to disk and renames over the destination. On failure the temporary file is removed
  // and the destination is untouched.
  bool Commit(std::string& error);
  // Removes the temporary file. Safe to call at any time.
  void Discard();

  bool isOpen() const { return fd_ >= 0; }
  const std::string& tempPath() const { return temp_; }

  // Removes what downloads cut short by the end of a process left in `folder`
  // (".<name>.XXXXXX.part" files nobody holds: a file being written is locked by its writer, in
  // this process or another, and stays). Returns how many.
  static int RemoveLeftovers(const std::string& folder);

 private:
  int fd_ = -1;
  std::string dest_;
  std::string temp_;
};

}  // namespace engine
