#pragma once
// Streams an MP3 file as mono float samples, block by block, so a song of any length is read in
// the same little memory. The decoder is the one the game plays songs with, with the same gapless
// trimming, so a sample's time here is its time in the game's playback.
#include <cstdint>
#include <functional>
#include <string>

namespace audionotes {

struct Mp3Info {
  int sampleRate = 0;
  // Length in seconds from the file's headers (or a scan of its frames); 0 when unknown.
  double seconds = 0;
  std::int64_t fileBytes = 0;
};

class Mp3Reader {
 public:
  // Receives each block of mono samples (-1..1) and the share of the file read so far (0..1).
  // Returning false stops the read (ReadAll then fails with "stopped").
  using BlockFn = std::function<bool(const float* samples, std::size_t count, double fraction)>;

  ~Mp3Reader();
  // False, with a message saying why, for a file that cannot be opened or holds no MP3 audio.
  bool Open(const std::string& path, std::string& error);
  const Mp3Info& Info() const { return info_; }
  // Decodes to the end. A stream that breaks off part way (a cut file) ends there with a warning
  // in `warning`; a stream with no audio at all, or a read error, fails.
  bool ReadAll(const BlockFn& onBlock, std::string& error, std::string* warning = nullptr);

 private:
  void* handle_ = nullptr;  // mpg123_handle
  Mp3Info info_;
  std::string path_;
};

}  // namespace audionotes
