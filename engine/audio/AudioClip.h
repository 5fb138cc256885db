#pragma once
// A decoded sound: 16-bit PCM frames at the file's own rate and channel count.
//
// Songs are MP3 files decoded with libmpg123. The length is exact: the encoder's Xing/Info frame
// gives the frame count and the LAME tag the encoder delay and padding, so a clip holds exactly
// the samples the encoder was given (a note at 10.000 s in the source is at frame 441000 of a
// 44.1 kHz clip) and length() = samples() / frequency(). A file without that frame is scanned
// frame by frame for its length instead.
//
// Opening returns once the length is known and the first seconds are decoded; the rest decodes
// on a worker thread into a buffer allocated up front. Readers only ever see frames the worker
// has finished (decodedFrames() only grows), so a mixer can play a clip while it is decoding, and
// opening a long song costs about the same as opening a short one.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class ByteSource;

struct AudioClipOptions {
  // Seconds decoded before the clip is handed out. Playback runs far slower than decoding, so
  // the worker stays ahead of any reader that starts at the beginning.
  double leadSeconds = 2.0;
  // False decodes the whole clip before returning (no worker thread).
  bool background = true;
};

class AudioClip {
 public:
  // Opens an MPEG audio file. Returns null and sets `error` ("<path>: <reason>") when the file
  // is missing, unreadable, not MPEG audio (a WAV renamed .mp3, text, an empty file), truncated
  // or undecodable. The clip's name is the file name without its extension.
  static std::shared_ptr<AudioClip> Open(const std::string& path, std::string* error,
                                         const AudioClipOptions& options = {});
  // The same for bytes already in memory (a downloaded body). `name` appears in errors.
  static std::shared_ptr<AudioClip> FromMemory(std::vector<unsigned char> bytes, std::string* error,
                                               const std::string& name = "memory",
                                               const AudioClipOptions& options = {});
  static std::shared_ptr<AudioClip> FromMemory(const void* data, size_t size, std::string* error,
                                               const std::string& name = "memory",
                                               const AudioClipOptions& options = {});
  // The same for any byte source; the clip keeps the source until decoding ends.
  static std::shared_ptr<AudioClip> FromSource(std::unique_ptr<ByteSource> source, const std::string& name,
                                               std::string* error, const AudioClipOptions& options = {});
  // A clip from PCM already in hand (interface sounds, generated tones). `interleaved` holds
  // frames × channels samples. Returns null for a rate or channel count out of range.
  static std::shared_ptr<AudioClip> FromSamples(const std::string& name, int frequency, int channels,
                                                std::vector<int16_t> interleaved);

  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  const std::string& name() const { return name_; }
  int frequency() const { return frequency_; }
  int channels() const { return channels_; }
  // Length in frames (one sample per channel), exact from the start.
  int64_t samples() const { return samples_; }
  // Length in seconds: samples() / frequency().
  float length() const { return static_cast<float>(lengthSeconds()); }
  double lengthSeconds() const { return static_cast<double>(samples_) / frequency_; }

  // Frames decoded so far; equals samples() once decoding has finished.
  int64_t decodedFrames() const { return decoded_.load(std::memory_order_acquire); }
  bool isFullyDecoded() const { return decodedFrames() >= samples_; }
  void WaitUntilDecoded() const;

  // Empty, unless decoding stopped before samples() frames (a damaged stream); the frames it did
  // not reach are silence.
  std::string decodeProblem() const;

  // Copies frames [first, first + count) as interleaved floats in [-1, 1) into `out`, which holds
  // count × channels() values. Stops at the last decoded frame; returns the frames copied.
  int64_t ReadFrames(int64_t first, int64_t count, float* out) const;

 private:
  struct Decoder;
  struct Worker;
  AudioClip();
  bool AllocatePcm(int64_t frames, int channels);
  static std::shared_ptr<AudioClip> Create(std::unique_ptr<ByteSource> source, std::string name,
                                           const std::string& shownName, std::string* error,
                                           const AudioClipOptions& options);
  // Decodes up to frame `target`; false once the stream has ended (or failed, or was cancelled).
  bool DecodeUntil(int64_t target);
  void DecodeRest();
  void FinishDecoding();

  std::string name_;
  int frequency_ = 0;
  int channels_ = 0;
  int64_t samples_ = 0;
  int16_t* pcm_ = nullptr;  // samples_ × channels_, mapped for the clip alone (see AudioClip.cpp)
  size_t pcmBytes_ = 0;
  std::atomic<int64_t> decoded_{0};

  std::unique_ptr<Decoder> decoder_;  // used by one thread at a time: the opener, then the worker
  std::unique_ptr<Worker> worker_;    // thread, cancel flag, completion signal
};

}  // namespace engine
