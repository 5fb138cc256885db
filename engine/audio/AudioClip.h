#pragma once
// A decoded sound: 16-bit PCM frames at the file's own rate and channel count.
//
// Songs are MP3 files decoded with libmpg123. The length is exact: the encoder's Xing/Info frame
// gives the frame count and the LAME tag the encoder delay and padding, so a clip holds exactly
// the samples the encoder was given (a note at 10.000 s in the source is at frame 441000 of a
// 44.1 kHz clip) and length() = samples() / frequency(). A file without that frame is scanned
// frame header by frame header for its length instead, and one cut short of the bytes its Info
// frame announces is decoded once to count its frames: the length is then the frames that decode
// (a cut file is accepted with a warning).
//
// Opening returns once the first seconds are decoded. The length is known by then, except for a
// file without an Info frame: its worker reads the frame headers first (about 25 ms for an hour
// of audio), so such a file is playable as soon as any other. Until then samples() waits for the
// length; whatever must not wait (the audio thread) reads knownSamples(). A clip streams:
// it keeps those first seconds for good (a replay or a loop starts without a gap) and a bounded
// window of decoded frames around the play position, which a worker thread keeps filled ahead of
// the reader from the file; memory does not grow with the length of the song. Reading where the
// window is not (a jump far away) is silent until the worker has moved the window there, which
// takes a few milliseconds and is sample-exact. A clip shorter than the window is held whole.
// Readers only ever see frames the worker has finished. One play position per clip: two voices
// playing one long clip at different places would pull the window back and forth.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class ByteSource;

struct AudioClipOptions {
  // Seconds decoded before the clip is handed out, and kept for the clip's life. Playback runs far
  // slower than decoding, so the worker stays ahead of any reader that starts at the beginning.
  double leadSeconds = 2.0;
  // The window: seconds kept decoded ahead of the play position, and behind it (a revive resumes
  // where the music stopped, a little before the last frames played).
  double aheadSeconds = 8.0;
  double behindSeconds = 4.0;
  // False decodes the whole clip before returning and holds it (no worker thread).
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
  // Length in frames (one sample per channel), exact. Waits while the worker is still counting
  // the frames of a file without an Info frame; never call it on the audio thread.
  int64_t samples() const;
  // The length when it is known, -1 while it is being counted. Never waits.
  int64_t knownSamples() const { return samples_.load(std::memory_order_acquire); }
  bool lengthKnown() const { return knownSamples() >= 0; }
  // Length in seconds: samples() / frequency() (waits as samples() does).
  float length() const { return static_cast<float>(lengthSeconds()); }
  double lengthSeconds() const { return static_cast<double>(samples()) / frequency_; }

  // The end of the decoded window: frames up to here are decoded (from the window's start, or from
  // 0 while the window follows the kept first seconds). Equals samples() once the decoder has
  // reached the end of the stream.
  int64_t decodedFrames() const;
  bool isFullyDecoded() const { return lengthKnown() && decodedFrames() >= knownSamples(); }
  // Whether the clip holds all of its frames at once (short clips, and clips opened without a
  // worker): nothing is ever decoded again.
  bool isHeldWhole() const { return holdsAll_; }
  // Waits until the worker has nothing to do for now: the window ahead of the reader is full or
  // the stream has ended (for a clip held whole: until it is fully decoded).
  void WaitUntilDecoded() const;

  // How full the window is, as the audio thread found it. `ahead`: frames decoded from the
  // reader's position on, now. `leastAhead`: the fewest seen by a read (the audio thread's
  // ReadFrames) since the clip opened, -1 before any; reads near the end of the stream, where
  // nothing is left to decode, do not count. `window`: the most it can hold ahead.
  struct Fill {
    int64_t ahead = 0;
    int64_t leastAhead = -1;
    int64_t window = 0;
  };
  Fill fill() const;

  // Empty, unless decoding stopped before samples() frames (a damaged stream); the frames it did
  // not reach are silence.
  std::string decodeProblem() const;
  // Empty, unless the file was accepted with a fault (cut short of what its Info frame announces).
  const std::string& loadWarning() const { return loadWarning_; }
  // Bytes of decoded audio the clip holds: its kept first seconds and its window.
  size_t pcmBytes() const { return pcmBytes_; }

  // Copies frames [first, first + count) as interleaved floats in [-1, 1) into `out`, which holds
  // count × channels() values, without waiting (the audio thread calls it). Stops where the decoded
  // frames stop; returns the frames copied (0 when `first` is not decoded: the window then moves
  // there). Where the stream ended early, the frames it did not reach read as silence. While the
  // length is being counted the clip reads as if it had no end.
  int64_t ReadFrames(int64_t first, int64_t count, float* out) const;
  // Tells the worker that reading goes on from `frame` (a voice's position was set): it moves the
  // window there now, not when the audio thread first reads there and finds nothing.
  void ReadFrom(int64_t frame) const;
  // The same, waiting for the worker until the frames are decoded; never call it on the audio
  // thread. Returns fewer frames only at the end of the clip.
  int64_t ReadFramesWaiting(int64_t first, int64_t count, float* out) const;

 private:
  struct Decoder;
  struct Worker;
  AudioClip();
  bool Allocate(int64_t headFrames, int64_t ringFrames);
  static std::shared_ptr<AudioClip> Create(std::unique_ptr<ByteSource> source, std::string name,
                                           const std::string& shownName, std::string* error,
                                           const AudioClipOptions& options);
  // Decodes frames at the decoder's position into the clip until `target` (exclusive); false once
  // the stream has ended (or failed, or was cancelled). Only the opener, then the worker, call it.
  bool DecodeInto(int64_t target);
  // Counts the frames of a stream without an Info frame and makes that the clip's length.
  void MeasureLength();
  void SetLength(int64_t frames);
  void Run();
  void NoteEarlyEnd();
  int16_t* FrameAt(int64_t frame) const;
  int64_t CopyOut(int64_t first, int64_t count, float* out) const;
  int64_t AheadLocked(int64_t from) const;
  int64_t ReadFramesLocked(int64_t first, int64_t count, float* out, bool audioThread) const;

  std::string name_;
  int frequency_ = 0;
  int channels_ = 0;
  std::atomic<int64_t> samples_{-1};  // -1 until the length is known
  std::string loadWarning_;

  // Decoded PCM: the first headFrames_ frames for good, then a ring of ringFrames_ frames holding
  // the window [windowStart_, windowEnd_) (frame f at slot f % ringFrames_). One mapping.
  int16_t* pcm_ = nullptr;
  size_t pcmBytes_ = 0;
  int64_t headFrames_ = 0;
  int64_t ringFrames_ = 0;
  bool holdsAll_ = false;
  int64_t aheadFrames_ = 0;

  std::unique_ptr<Decoder> decoder_;  // used by one thread at a time: the opener, then the worker
  std::unique_ptr<Worker> worker_;    // thread, window, reader position, signals
};

}  // namespace engine
