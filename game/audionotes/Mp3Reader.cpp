/*
 * Wraps one mpg123 handle that `Open` creates and configures, `ReadAll` drains block by block into
 * a callback, and the destructor releases. `Open` must succeed before `ReadAll`, since it fixes
 * the mono float format and the sample rate by which sample counts become seconds. The length it
 * finds is provisional: `ReadAll` replaces it with the length really decoded.
 */
#include "game/audionotes/Mp3Reader.h"

#include <mpg123.h>

#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

namespace audionotes {

namespace {
mpg123_handle* H(void* p) { return static_cast<mpg123_handle*>(p); }
}  // namespace

Mp3Reader::~Mp3Reader() {
  if (handle_) {
    mpg123_close(H(handle_));
    mpg123_delete(H(handle_));
  }
}

bool Mp3Reader::Open(const std::string& path, std::string& error) {
  static std::once_flag once;
  // The library is set up once per process, even when several threads open readers at the same
  // time.
  std::call_once(once, [] { mpg123_init(); });
  path_ = path;
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    error = path + ": " + ec.message();
    return false;
  }
  info_.fileBytes = static_cast<std::int64_t>(size);
  int code = 0;
  mpg123_handle* mh = mpg123_new(nullptr, &code);
  if (!mh) {
    error = path + ": decoder: " + mpg123_plain_strerror(code);
    return false;
  }
  // Stored before the remaining checks, so every later failure return leaves the handle to the
  // destructor.
  handle_ = mh;
  mpg123_param(mh, MPG123_ADD_FLAGS,
               MPG123_GAPLESS | MPG123_QUIET | MPG123_NO_FRANKENSTEIN | MPG123_FORCE_MONO | MPG123_FORCE_FLOAT, 0);
  // A file that is not MP3 must not pass for one because some bytes in it look like a frame header.
  mpg123_param(mh, MPG123_RESYNC_LIMIT, 2048, 0);
  if (mpg123_open(mh, path.c_str()) != MPG123_OK) {
    error = path + ": cannot be opened: " + mpg123_strerror(mh);
    return false;
  }
  long rate = 0;
  int channels = 0, encoding = 0;
  if (mpg123_getformat(mh, &rate, &channels, &encoding) != MPG123_OK || rate <= 0) {
    error = path + ": not an MP3 file (no audio frame found)";
    return false;
  }
  if (channels != 1 || encoding != MPG123_ENC_FLOAT_32) {
    error = path + ": unsupported decoder output";
    return false;
  }
  // Clearing all formats and allowing just this one holds the output to a single rate, which the
  // sample-to-seconds sums rely on.
  mpg123_format_none(mh);
  mpg123_format(mh, rate, MPG123_MONO, MPG123_ENC_FLOAT_32);
  info_.sampleRate = static_cast<int>(rate);
  const off_t frames = mpg123_length(mh);
  // A negative length means unknown, and `seconds` then keeps its earlier value.
  if (frames > 0) info_.seconds = static_cast<double>(frames) / static_cast<double>(rate);
  return true;
}

bool Mp3Reader::ReadAll(const BlockFn& onBlock, std::string& error, std::string* warning) {
  mpg123_handle* mh = H(handle_);
  if (!mh) {
    error = path_ + ": not open";
    return false;
  }
  std::vector<float> block(8192);
  std::int64_t total = 0;
  for (;;) {
    size_t done = 0;
    const int code = mpg123_read(mh, block.data(), block.size() * sizeof(float), &done);
    const std::size_t count = done / sizeof(float);
    // Samples are delivered before the code is looked at, because mpg123 can return the last ones
    // together with an end or error code.
    if (count > 0) {
      total += static_cast<std::int64_t>(count);
      // Progress is measured in input bytes: 3,000,000 of 4,000,000 gives 0.75. It is clamped
      // below, as the position can be a negative error value.
      const double at = info_.fileBytes > 0 ? static_cast<double>(mpg123_tell_stream(mh)) / info_.fileBytes : 0;
      if (!onBlock(block.data(), count, at < 0 ? 0 : (at > 1 ? 1 : at))) {
        error = path_ + ": stopped";
        return false;
      }
    }
    if (code == MPG123_OK || code == MPG123_NEW_FORMAT) continue;
    if (code == MPG123_DONE) break;
    // Anything else is a broken stream: what decoded up to there is the song.
    if (total == 0) {
      error = path_ + ": not an MP3 file (" + mpg123_strerror(mh) + ")";
      return false;
    }
    if (warning)
      *warning = path_ + ": the audio breaks off after " + std::to_string(total / info_.sampleRate) + " s (" +
                 mpg123_strerror(mh) + ")";
    break;
  }
  if (total == 0) {
    error = path_ + ": holds no audio";
    return false;
  }
  // For example, 441,000 samples at 44,100 Hz give 10 s.
  info_.seconds = static_cast<double>(total) / info_.sampleRate;
  return true;
}

}  // namespace audionotes
