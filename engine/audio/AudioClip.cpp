#include "engine/audio/AudioClip.h"

#include <mpg123.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/audio/ByteSource.h"
#include "engine/audio/MpegStream.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"

namespace engine {
namespace {

// Frames decoded per step; the reader-visible count moves in steps of this size.
constexpr int64_t kDecodeStep = 4096;
// An Info frame claiming more frames than the bytes could hold is not believed: no MPEG frame
// carries more than 16 samples per byte.
constexpr int64_t kMaxSamplesPerByte = 32;

void InitLibraryOnce() {
  static std::once_flag once;
  std::call_once(once, [] { mpg123_init(); });
}

std::string StemOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = file.find_last_of('.');
  if (dot != std::string::npos && dot > 0) file.resize(dot);
  return file;
}

// Decodes the whole stream into a scratch buffer to count its frames, then rewinds; -1 when it
// cannot rewind.
int64_t CountDecodedFrames(mpg123_handle* mh, int channels) {
  std::vector<unsigned char> scratch(static_cast<size_t>(kDecodeStep) * 2 * sizeof(int16_t));
  const size_t frameBytes = sizeof(int16_t) * static_cast<size_t>(channels);
  int64_t frames = 0;
  for (;;) {
    size_t done = 0;
    const int code = mpg123_read(mh, scratch.data(), scratch.size(), &done);
    frames += static_cast<int64_t>(done / frameBytes);
    if (code == MPG123_NEW_FORMAT) continue;
    if (code != MPG123_OK || done == 0) break;
  }
  return mpg123_seek(mh, 0, SEEK_SET) == 0 ? frames : -1;
}

// libmpg123's view of a byte source: the stream from its first frame on (tags skipped).
struct StreamReader {
  ByteSource* source = nullptr;
  int64_t base = 0;
  int64_t pos = 0;
  const std::atomic<bool>* cancel = nullptr;  // a clip going away stops reading (and scanning) at once

  static mpg123_ssize_t Read(void* self, void* buffer, size_t count) {
    auto* r = static_cast<StreamReader*>(self);
    if (r->cancel && r->cancel->load(std::memory_order_relaxed)) return -1;
    const int64_t got = r->source->ReadAt(r->base + r->pos, buffer, count);
    if (got > 0) r->pos += got;
    return static_cast<mpg123_ssize_t>(got);
  }

  static off_t Seek(void* self, off_t offset, int whence) {
    auto* r = static_cast<StreamReader*>(self);
    int64_t target = offset;
    if (whence == SEEK_CUR) target += r->pos;
    else if (whence == SEEK_END) target += r->source->size() - r->base;
    else if (whence != SEEK_SET) return -1;
    if (target < 0) return -1;
    r->pos = target;
    return static_cast<off_t>(target);
  }
};

// A decoder over `reader`, 16-bit output at `rate`; null with `why` set when it cannot open.
mpg123_handle* OpenHandle(StreamReader* reader, int rate, std::string* why) {
  int code = MPG123_OK;
  mpg123_handle* mh = mpg123_new(nullptr, &code);
  if (!mh) {
    *why = std::string("decoder: ") + mpg123_plain_strerror(code);
    return nullptr;
  }
  // Gapless trims the encoder delay and padding; no stitching of unrelated streams, so decoding
  // stops at the frame count the Info frame announces.
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET | MPG123_NO_FRANKENSTEIN, 0);
  mpg123_format_none(mh);
  mpg123_format(mh, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  if (mpg123_replace_reader_handle(mh, &StreamReader::Read, &StreamReader::Seek, nullptr) != MPG123_OK ||
      mpg123_open_handle(mh, reader) != MPG123_OK) {
    *why = std::string("decoder: ") + mpg123_strerror(mh);
    mpg123_delete(mh);
    return nullptr;
  }
  return mh;
}

}  // namespace

struct AudioClip::Decoder {
  std::unique_ptr<ByteSource> source;
  StreamReader reader;
  int rate = 0;
  mpg123_handle* handle = nullptr;
  int64_t next = 0;  // the frame the next decoded frame belongs to
  int lastCode = MPG123_OK;

  ~Decoder() {
    if (handle) mpg123_delete(handle);
  }
};

// What the worker and the readers share, under `mutex`: the decoded frames' bounds and where the
// reader is. The audio thread holds the lock while it copies frames out, so the worker never
// overwrites a frame being read: it moves windowStart past frames (under the lock) before it
// decodes over them (without it).
struct AudioClip::Worker {
  std::thread thread;
  std::atomic<bool> cancel{false};
  mutable std::mutex mutex;
  std::condition_variable wake;      // the reader wants frames the window does not hold
  std::condition_variable progress;  // frames were decoded, or the worker went idle or finished
  int64_t headDone = 0;              // frames [0, headDone) of the kept first seconds are decoded
  int64_t windowStart = 0;           // the window [windowStart, windowEnd), frames past the head
  int64_t windowEnd = 0;
  // Where the stream ended (the length, unless it ended early): silence after. No end while the
  // length is being counted.
  int64_t endOfData = std::numeric_limits<int64_t>::max();
  int64_t reader = 0;       // the frame after the last one read
  int64_t leastAhead = -1;  // the fewest frames decoded ahead of a read on the audio thread
  int64_t idleAt = -1;      // the reader position the worker last went idle for
  bool idle = false;
  bool finished = false;
  std::string problem;
};

AudioClip::AudioClip() : worker_(std::make_unique<Worker>()) {}

AudioClip::~AudioClip() {
  {
    std::lock_guard<std::mutex> lock(worker_->mutex);
    worker_->cancel.store(true);
  }
  worker_->wake.notify_all();
  if (worker_->thread.joinable()) worker_->thread.join();
  if (pcm_) munmap(pcm_, pcmBytes_);
}

// The PCM is a mapping of its own rather than a heap block: pages are only materialised as the
// decoder writes them, and a released song's memory goes back to the system at once instead of
// lingering in the heap.
bool AudioClip::Allocate(int64_t headFrames, int64_t ringFrames) {
  const size_t bytes = static_cast<size_t>(std::max<int64_t>(headFrames + ringFrames, 1) * channels_) * sizeof(int16_t);
  void* at = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (at == MAP_FAILED) return false;
  pcm_ = static_cast<int16_t*>(at);
  pcmBytes_ = bytes;
  headFrames_ = headFrames;
  ringFrames_ = ringFrames;
  return true;
}

int16_t* AudioClip::FrameAt(int64_t frame) const {
  const int64_t slot = frame < headFrames_ ? frame : headFrames_ + (frame - headFrames_) % ringFrames_;
  return pcm_ + slot * channels_;
}

std::shared_ptr<AudioClip> AudioClip::Open(const std::string& path, std::string* error,
                                           const AudioClipOptions& options) {
  std::unique_ptr<ByteSource> source = OpenFileByteSource(path, error);
  if (!source) return nullptr;
  return Create(std::move(source), StemOf(path), path, error, options);
}

std::shared_ptr<AudioClip> AudioClip::FromMemory(std::vector<unsigned char> bytes, std::string* error,
                                                 const std::string& name, const AudioClipOptions& options) {
  return Create(MakeMemoryByteSource(std::move(bytes)), name, name, error, options);
}

std::shared_ptr<AudioClip> AudioClip::FromMemory(const void* data, size_t size, std::string* error,
                                                 const std::string& name, const AudioClipOptions& options) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  return FromMemory(std::vector<unsigned char>(bytes, bytes + size), error, name, options);
}

std::shared_ptr<AudioClip> AudioClip::FromSource(std::unique_ptr<ByteSource> source, const std::string& name,
                                                 std::string* error, const AudioClipOptions& options) {
  if (!source) {
    if (error) *error = name + ": no data";
    return nullptr;
  }
  return Create(std::move(source), name, name, error, options);
}

std::shared_ptr<AudioClip> AudioClip::FromSamples(const std::string& name, int frequency, int channels,
                                                  std::vector<int16_t> interleaved) {
  if (frequency < 1000 || frequency > 384000 || channels < 1 || channels > 2) return nullptr;
  std::shared_ptr<AudioClip> clip(new AudioClip());
  clip->name_ = name;
  clip->frequency_ = frequency;
  clip->channels_ = channels;
  const int64_t frames = static_cast<int64_t>(interleaved.size()) / channels;
  clip->samples_.store(frames);
  if (!clip->Allocate(frames, 0)) return nullptr;
  clip->holdsAll_ = true;
  std::copy(interleaved.begin(), interleaved.begin() + frames * channels, clip->pcm_);
  Worker& w = *clip->worker_;
  w.headDone = w.endOfData = frames;
  w.idle = w.finished = true;
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::Create(std::unique_ptr<ByteSource> source, std::string name,
                                             const std::string& shownName, std::string* error,
                                             const AudioClipOptions& asked) {
  // Without threads (the web build) a clip is decoded whole as it opens, on the net layer's
  // worker queue, which runs on the main loop there.
  AudioClipOptions options = asked;
  options.background = options.background && platform::kThreads;
  auto fail = [&](const std::string& reason) -> std::shared_ptr<AudioClip> {
    if (error) *error = shownName + ": " + reason;
    return nullptr;
  };

  MpegStreamStart start;
  std::string why;
  if (!FindMpegStream(*source, &start, &why)) return fail(why);
  const int64_t audioBytes = source->size() - start.firstFrame;
  // Cut short of what the Info frame announces (an interrupted copy, a last frame cut in half):
  // its frame count cannot be right, the frames that decode are counted instead.
  const bool cut = start.infoBytes > 0 && audioBytes < start.infoBytes;

  InitLibraryOnce();
  std::shared_ptr<AudioClip> clip(new AudioClip());
  auto decoder = std::make_unique<Decoder>();
  decoder->source = std::move(source);
  decoder->reader = {decoder->source.get(), start.firstFrame, 0, &clip->worker_->cancel};
  decoder->rate = start.header.sampleRate;
  decoder->handle = OpenHandle(&decoder->reader, decoder->rate, &why);
  if (!decoder->handle) return fail(why);
  mpg123_handle* mh = decoder->handle;

  long rate = 0;
  int channels = 0;
  int encoding = 0;
  if (mpg123_getformat(mh, &rate, &channels, &encoding) != MPG123_OK)
    return fail(std::string("cannot decode: ") + mpg123_strerror(mh));
  if (channels < 1 || channels > 2 || encoding != MPG123_ENC_SIGNED_16) return fail("unsupported output format");

  // The Info frame's count is exact; without one (or with one that cannot be right) every frame
  // header is read once to count them: here for a clip decoded whole at once, otherwise on the
  // worker, before it decodes on, so that the clip is playable as soon as one with an Info frame.
  const int64_t plausible = audioBytes * kMaxSamplesPerByte + 4 * 1152;
  int64_t frames = start.infoFrames > 0 && !cut ? static_cast<int64_t>(mpg123_length(mh)) : -1;
  const bool scan = !cut && (frames <= 0 || frames > plausible);
  const bool scanLater = scan && options.background;
  if (scan && !scanLater) {
    if (mpg123_scan(mh) != MPG123_OK) return fail(std::string("cannot scan: ") + mpg123_strerror(mh));
    frames = static_cast<int64_t>(mpg123_length(mh));
  }
  if (cut) {
    // The frame count of a cut stream says nothing of how much of its end the decoder keeps (the
    // encoder's padding is gone with the cut): the length is what decoding it gives.
    const int64_t counted = CountDecodedFrames(mh, channels);
    if (counted < 0) return fail(std::string("cannot decode: ") + mpg123_strerror(mh));
    frames = counted;
  }
  if (!scanLater) {
    if (frames <= 0) return fail("no audio frames");
    if (frames > plausible) return fail("implausible length of " + std::to_string(frames) + " frames");
  }

  clip->name_ = std::move(name);
  clip->frequency_ = static_cast<int>(rate);
  clip->channels_ = channels;
  if (!scanLater) clip->samples_.store(frames);
  if (cut) {
    clip->loadWarning_ = "cut short: " + std::to_string(audioBytes) + " of " + std::to_string(start.infoBytes) +
                         " bytes of audio; its length is the " + std::to_string(frames) + " frames that decode";
    Log::Warning(clip->name_ + ": " + clip->loadWarning_);
  }

  auto framesOf = [rate](double seconds) { return static_cast<int64_t>(std::ceil(std::max(0.0, seconds) * rate)); };
  // A clip whose length is still to be counted streams, whatever its length turns out to be.
  const int64_t leadWanted = std::max<int64_t>(1, framesOf(options.leadSeconds));
  const int64_t lead = scanLater ? leadWanted : std::min<int64_t>(frames, leadWanted);
  clip->aheadFrames_ = std::max<int64_t>(kDecodeStep, framesOf(options.aheadSeconds));
  const int64_t ring = clip->aheadFrames_ + framesOf(options.behindSeconds) + 2 * kDecodeStep;
  clip->holdsAll_ = !options.background || (!scanLater && frames <= lead + ring);
  const bool ok = clip->holdsAll_ ? clip->Allocate(frames, 0) : clip->Allocate(lead, ring);
  if (!ok) return fail("out of memory for " + std::to_string(frames) + " frames");
  clip->decoder_ = std::move(decoder);
  Worker& w = *clip->worker_;
  if (!scanLater) w.endOfData = frames;
  w.windowStart = w.windowEnd = clip->headFrames_;

  const bool more = clip->DecodeInto(clip->holdsAll_ && !options.background ? frames : lead);
  if (clip->worker_->headDone == 0) return fail(std::string("cannot decode: ") + mpg123_strerror(mh));
  if (scanLater && !more) clip->MeasureLength();  // the whole stream was in its first seconds
  if (!more) clip->NoteEarlyEnd();
  const bool done = !more || (clip->holdsAll_ && w.headDone >= frames);
  if (!done) {
    try {
      clip->worker_->thread = std::thread([raw = clip.get()] { raw->Run(); });
      return clip;
    } catch (const std::system_error& e) {
      if (!clip->holdsAll_) return fail(std::string("no decoding thread (") + e.what() + ")");
      Log::Warning(clip->name_ + ": no decoding thread (" + e.what() + "), decoding now");
      if (!clip->DecodeInto(frames)) clip->NoteEarlyEnd();
    }
  }
  if (clip->holdsAll_) clip->decoder_.reset();  // every frame is out: the file is no longer needed
  w.idle = w.finished = true;
  return clip;
}

// Decodes at the decoder's position up to `target`, into the head while there, then into the
// ring. The caller has made room in the ring for [next, target).
bool AudioClip::DecodeInto(int64_t target) {
  Decoder& d = *decoder_;
  Worker& w = *worker_;
  const size_t frameBytes = sizeof(int16_t) * static_cast<size_t>(channels_);
  while (d.next < target) {
    if (w.cancel.load(std::memory_order_relaxed)) return false;
    int64_t want = std::min(kDecodeStep, target - d.next);
    if (d.next < headFrames_) want = std::min(want, headFrames_ - d.next);
    else want = std::min(want, ringFrames_ - (d.next - headFrames_) % ringFrames_);  // up to the ring's end
    size_t done = 0;
    auto* at = reinterpret_cast<unsigned char*>(FrameAt(d.next));
    const int code = mpg123_read(d.handle, at, static_cast<size_t>(want) * frameBytes, &done);
    d.lastCode = code;
    const int64_t got = static_cast<int64_t>(done / frameBytes);
    {
      std::lock_guard<std::mutex> lock(w.mutex);
      if (d.next < headFrames_) w.headDone = d.next + got;
      else w.windowEnd = d.next + got;
    }
    d.next += got;
    if (got > 0) w.progress.notify_all();
    if (code == MPG123_NEW_FORMAT) {
      long rate = 0;
      int channels = 0;
      int encoding = 0;
      mpg123_getformat(d.handle, &rate, &channels, &encoding);
      if (rate != frequency_ || channels != channels_) {
        d.lastCode = MPG123_BAD_OUTFORMAT;
        return false;
      }
      continue;
    }
    if (code != MPG123_OK) return false;  // MPG123_DONE or an error the decoder cannot get past
    if (done == 0) return false;
  }
  return true;
}

// The stream ended before the clip's length (a damaged or cut stream): what it did not reach
// is silence, said once.
void AudioClip::NoteEarlyEnd() {
  Decoder& d = *decoder_;
  Worker& w = *worker_;
  const int64_t length = knownSamples();
  if (length < 0 || d.next >= length || w.cancel.load()) return;
  std::string problem;
  {
    std::lock_guard<std::mutex> lock(w.mutex);
    if (d.next >= w.endOfData) return;
    w.endOfData = d.next;
    if (!w.problem.empty()) return;
    const std::string cause =
        d.lastCode == MPG123_DONE || d.lastCode == MPG123_OK ? "the stream ends early" : mpg123_strerror(d.handle);
    w.problem = "decoding stopped at frame " + std::to_string(d.next) + " of " + std::to_string(length) + " (" + cause +
                "); the rest is silence";
    problem = w.problem;
  }
  w.progress.notify_all();
  Log::Warning(name_ + ": " + problem);
}

void AudioClip::SetLength(int64_t frames) {
  Worker& w = *worker_;
  {
    std::lock_guard<std::mutex> lock(w.mutex);
    samples_.store(frames, std::memory_order_release);
    w.endOfData = std::min(w.endOfData, frames);
  }
  w.progress.notify_all();
}

// Reads every frame header once (no decoding) for the exact length. A decoder of its own does
// it: the clip's decoder goes on from the decoded head without a seek (a seek in a stream
// without an Info frame is not always sample-exact).
void AudioClip::MeasureLength() {
  Decoder& d = *decoder_;
  StreamReader reader = d.reader;
  reader.pos = 0;
  std::string why;
  int64_t frames = -1;
  if (mpg123_handle* counter = OpenHandle(&reader, d.rate, &why)) {
    if (mpg123_scan(counter) == MPG123_OK) {
      frames = static_cast<int64_t>(mpg123_length(counter));
      // The clip's decoder takes over the frame index the scan built: a seek far ahead then goes
      // straight to its frame instead of reading every frame before it.
      off_t* offsets = nullptr;
      off_t step = 0;
      size_t entries = 0;
      if (mpg123_index(counter, &offsets, &step, &entries) == MPG123_OK && entries > 0)
        mpg123_set_index(d.handle, offsets, step, entries);
    } else {
      why = mpg123_strerror(counter);
    }
    mpg123_delete(counter);
  }
  if (worker_->cancel.load()) return;
  if (frames < 0) {
    // A read error: the length is the decoder's estimate, and the frames past what decodes are
    // silence (said when decoding gets there).
    frames = static_cast<int64_t>(mpg123_length(d.handle));
    Log::Warning(name_ + ": cannot count its frames (" + why + "); its length is an estimate");
  }
  SetLength(std::max(frames, d.next));
}

// The worker: finishes a clip held whole; for a streamed clip, counts its length when the file
// did not give it, then keeps the window aheadFrames_ ahead of the reader, moving it (a
// sample-exact seek) when the reader goes where it is not.
void AudioClip::Run() {
  Decoder& d = *decoder_;
  Worker& w = *worker_;
  if (holdsAll_) {
    if (!DecodeInto(knownSamples())) NoteEarlyEnd();
    decoder_.reset();
    std::lock_guard<std::mutex> lock(w.mutex);
    w.idle = w.finished = true;
    w.progress.notify_all();
    return;
  }
  if (!lengthKnown()) MeasureLength();
  // Beyond this gap ahead of the window a seek is cheaper than decoding up to the reader.
  const int64_t seekGap = 2 * static_cast<int64_t>(frequency_);
  std::unique_lock<std::mutex> lock(w.mutex);
  while (!w.cancel.load()) {
    const int64_t want = std::max(w.reader, headFrames_);
    const bool move = want < w.windowStart || want > w.windowEnd + seekGap;
    if (move) w.windowStart = w.windowEnd = want;
    const int64_t end = std::min(w.endOfData, std::max<int64_t>(0, knownSamples()));
    if (!move && (w.windowEnd >= end || w.windowEnd - want >= aheadFrames_)) {
      w.idle = true;
      w.idleAt = w.reader;
      w.progress.notify_all();
      w.wake.wait_for(lock, std::chrono::milliseconds(20));
      continue;
    }
    w.idle = false;
    const int64_t from = w.windowEnd;
    const int64_t to = std::min(end, from + kDecodeStep);
    // Room for [from, to): the oldest frames go, all of them well behind the reader.
    w.windowStart = std::max(w.windowStart, to - ringFrames_);
    lock.unlock();
    bool more = true;
    if (d.next != from) {
      const off_t at = mpg123_seek(d.handle, static_cast<off_t>(from), SEEK_SET);
      if (at < 0 || at != static_cast<off_t>(from)) {
        d.lastCode = MPG123_ERR;
        more = false;
      }
      d.next = from;
    }
    if (more) more = DecodeInto(to);
    if (!more) NoteEarlyEnd();
    lock.lock();
  }
}

int64_t AudioClip::decodedFrames() const {
  const Worker& w = *worker_;
  std::lock_guard<std::mutex> lock(w.mutex);
  int64_t end = w.headDone;
  if (end >= headFrames_ && w.windowStart <= headFrames_) end = std::max(end, w.windowEnd);
  return end >= w.endOfData ? knownSamples() : end;
}

int64_t AudioClip::samples() const {
  const int64_t known = knownSamples();
  if (known >= 0) return known;
  Worker& w = *worker_;
  std::unique_lock<std::mutex> lock(w.mutex);
  w.progress.wait(lock, [&] { return knownSamples() >= 0 || w.finished; });
  return std::max<int64_t>(0, knownSamples());
}

// Under the lock: frames decoded one after the other from `from` on.
int64_t AudioClip::AheadLocked(int64_t from) const {
  const Worker& w = *worker_;
  int64_t end = from;
  if (end < w.headDone) end = w.headDone;
  if (end >= headFrames_ && end >= w.windowStart && end < w.windowEnd) end = w.windowEnd;
  return end - from;
}

AudioClip::Fill AudioClip::fill() const {
  const Worker& w = *worker_;
  std::lock_guard<std::mutex> lock(w.mutex);
  Fill f;
  f.ahead = AheadLocked(w.reader);
  f.leastAhead = w.leastAhead;
  f.window = holdsAll_ ? knownSamples() : aheadFrames_;
  return f;
}

void AudioClip::WaitUntilDecoded() const {
  Worker& w = *worker_;
  w.wake.notify_one();  // the worker looks at where the reader is now, not at its next round
  std::unique_lock<std::mutex> lock(w.mutex);
  w.progress.wait(lock, [&] { return w.finished || (w.idle && w.idleAt == w.reader); });
}

std::string AudioClip::decodeProblem() const {
  std::lock_guard<std::mutex> lock(worker_->mutex);
  return worker_->problem;
}

// Under the lock: the frames from `first` on that are decoded (or past the end of the data, which
// is silence), copied to `out`.
int64_t AudioClip::CopyOut(int64_t first, int64_t count, float* out) const {
  const Worker& w = *worker_;
  constexpr float kScale = 1.0f / 32768.0f;
  int64_t copied = 0;
  while (copied < count) {
    const int64_t f = first + copied;
    int64_t n = 0;
    if (f < w.headDone) {
      n = std::min(count - copied, w.headDone - f);
    } else if (f >= headFrames_ && f >= w.windowStart && f < w.windowEnd) {
      n = std::min({count - copied, w.windowEnd - f, ringFrames_ - (f - headFrames_) % ringFrames_});
    } else if (f >= w.endOfData && f < knownSamples()) {
      n = std::min(count - copied, knownSamples() - f);
      std::fill(out + copied * channels_, out + (copied + n) * channels_, 0.0f);
      copied += n;
      continue;
    } else {
      break;
    }
    const int16_t* from = FrameAt(f);
    float* to = out + copied * channels_;
    for (int64_t i = 0; i < n * channels_; ++i) to[i] = from[i] * kScale;
    copied += n;
  }
  return copied;
}

int64_t AudioClip::ReadFrames(int64_t first, int64_t count, float* out) const {
  return ReadFramesLocked(first, count, out, true);
}

// Both reads: copies what is decoded and tells the worker where the reader is. The audio
// thread's reads (`audioThread`) also keep the least fill of the window.
int64_t AudioClip::ReadFramesLocked(int64_t first, int64_t count, float* out, bool audioThread) const {
  const int64_t length = knownSamples();
  const int64_t end = length < 0 ? std::numeric_limits<int64_t>::max() : length;
  if (first < 0 || count <= 0 || first >= end) return 0;
  count = std::min(count, end - first);
  Worker& w = *worker_;
  int64_t copied = 0;
  bool missed = false;
  {
    std::lock_guard<std::mutex> lock(w.mutex);
    copied = CopyOut(first, count, out);
    w.reader = first + copied;
    missed = copied < count && !holdsAll_;
    if (missed) w.idle = false;
    if (audioThread && !holdsAll_) {
      const int64_t ahead = AheadLocked(w.reader);
      if (w.reader + ahead < std::min(w.endOfData, end) && (w.leastAhead < 0 || ahead < w.leastAhead))
        w.leastAhead = ahead;
    }
  }
  if (missed) w.wake.notify_one();
  return copied;
}

void AudioClip::ReadFrom(int64_t frame) const {
  if (holdsAll_ || frame < 0) return;
  Worker& w = *worker_;
  {
    std::lock_guard<std::mutex> lock(w.mutex);
    w.reader = frame;
    w.idle = false;
  }
  w.wake.notify_one();
}

int64_t AudioClip::ReadFramesWaiting(int64_t first, int64_t count, float* out) const {
  const int64_t length = samples();
  if (first < 0 || count <= 0 || first >= length) return 0;
  count = std::min(count, length - first);
  int64_t copied = 0;
  while (copied < count) {
    const int64_t got = ReadFramesLocked(first + copied, count - copied, out + copied * channels_, false);
    copied += got;
    if (got > 0) continue;
    Worker& w = *worker_;
    std::unique_lock<std::mutex> lock(w.mutex);
    if (w.finished && CopyOut(first + copied, 1, out + copied * channels_) == 0) break;  // nothing will come
    w.progress.wait_for(lock, std::chrono::milliseconds(20));
  }
  return copied;
}

}  // namespace engine
