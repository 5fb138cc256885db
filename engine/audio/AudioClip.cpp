#include "engine/audio/AudioClip.h"

#include <mpg123.h>
#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/audio/ByteSource.h"
#include "engine/audio/MpegStream.h"
#include "engine/core/Log.h"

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

}  // namespace

struct AudioClip::Decoder {
  std::unique_ptr<ByteSource> source;
  int64_t base = 0;  // the decoder sees the stream from the first frame on (tags skipped)
  int64_t pos = 0;
  mpg123_handle* handle = nullptr;
  int64_t written = 0;  // frames written into the clip's buffer
  int lastCode = MPG123_OK;

  ~Decoder() {
    if (handle) mpg123_delete(handle);
  }

  int64_t streamSize() const { return source->size() - base; }

  static mpg123_ssize_t Read(void* self, void* buffer, size_t count) {
    auto* d = static_cast<Decoder*>(self);
    const int64_t got = d->source->ReadAt(d->base + d->pos, buffer, count);
    if (got > 0) d->pos += got;
    return static_cast<mpg123_ssize_t>(got);
  }

  static off_t Seek(void* self, off_t offset, int whence) {
    auto* d = static_cast<Decoder*>(self);
    int64_t target = offset;
    if (whence == SEEK_CUR) target += d->pos;
    else if (whence == SEEK_END) target += d->streamSize();
    else if (whence != SEEK_SET) return -1;
    if (target < 0) return -1;
    d->pos = target;
    return static_cast<off_t>(target);
  }
};

struct AudioClip::Worker {
  std::thread thread;
  std::atomic<bool> cancel{false};
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  std::string problem;
};

AudioClip::AudioClip() : worker_(std::make_unique<Worker>()) {}

AudioClip::~AudioClip() {
  worker_->cancel.store(true);
  if (worker_->thread.joinable()) worker_->thread.join();
  if (pcm_) munmap(pcm_, pcmBytes_);
}

// The PCM buffer is a mapping of its own rather than a heap block: mapping costs the same for a
// 4-minute song as for a 1-minute one (pages are only materialised as the decoder writes them, and
// untouched pages read as silence), and a released song's memory goes back to the system at once
// instead of lingering in the heap.
bool AudioClip::AllocatePcm(int64_t frames, int channels) {
  const size_t bytes = static_cast<size_t>(std::max<int64_t>(frames, 1) * channels) * sizeof(int16_t);
  void* at = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (at == MAP_FAILED) return false;
  pcm_ = static_cast<int16_t*>(at);
  pcmBytes_ = bytes;
  return true;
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
  clip->samples_ = static_cast<int64_t>(interleaved.size()) / channels;
  if (!clip->AllocatePcm(clip->samples_, channels)) return nullptr;
  std::copy(interleaved.begin(), interleaved.end(), clip->pcm_);
  clip->decoded_.store(clip->samples_, std::memory_order_release);
  clip->worker_->finished = true;
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::Create(std::unique_ptr<ByteSource> source, std::string name,
                                             const std::string& shownName, std::string* error,
                                             const AudioClipOptions& options) {
  auto fail = [&](const std::string& reason) -> std::shared_ptr<AudioClip> {
    if (error) *error = shownName + ": " + reason;
    return nullptr;
  };

  MpegStreamStart start;
  std::string why;
  if (!FindMpegStream(*source, &start, &why)) return fail(why);
  const int64_t audioBytes = source->size() - start.firstFrame;
  if (start.infoBytes > 0 && audioBytes < start.infoBytes)
    return fail("truncated: " + std::to_string(audioBytes) + " of " + std::to_string(start.infoBytes) +
                " bytes of audio");

  InitLibraryOnce();
  auto decoder = std::make_unique<Decoder>();
  decoder->source = std::move(source);
  decoder->base = start.firstFrame;
  int code = MPG123_OK;
  decoder->handle = mpg123_new(nullptr, &code);
  if (!decoder->handle) return fail(std::string("decoder: ") + mpg123_plain_strerror(code));
  mpg123_handle* mh = decoder->handle;
  // Gapless trims the encoder delay and padding; no stitching of unrelated streams, so decoding
  // stops at the frame count the Info frame announces.
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET | MPG123_NO_FRANKENSTEIN, 0);
  mpg123_format_none(mh);
  mpg123_format(mh, start.header.sampleRate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  if (mpg123_replace_reader_handle(mh, &Decoder::Read, &Decoder::Seek, nullptr) != MPG123_OK ||
      mpg123_open_handle(mh, decoder.get()) != MPG123_OK)
    return fail(std::string("decoder: ") + mpg123_strerror(mh));

  long rate = 0;
  int channels = 0;
  int encoding = 0;
  if (mpg123_getformat(mh, &rate, &channels, &encoding) != MPG123_OK)
    return fail(std::string("cannot decode: ") + mpg123_strerror(mh));
  if (channels < 1 || channels > 2 || encoding != MPG123_ENC_SIGNED_16) return fail("unsupported output format");

  // The Info frame's count is exact; without one (or with one that cannot be right) every frame
  // header is read once to count them.
  const int64_t plausible = audioBytes * kMaxSamplesPerByte + 4 * 1152;
  int64_t frames = start.infoFrames > 0 ? static_cast<int64_t>(mpg123_length(mh)) : -1;
  if (frames <= 0 || frames > plausible) {
    if (mpg123_scan(mh) != MPG123_OK) return fail(std::string("cannot scan: ") + mpg123_strerror(mh));
    frames = static_cast<int64_t>(mpg123_length(mh));
  }
  if (frames <= 0) return fail("no audio frames");
  if (frames > plausible) return fail("implausible length of " + std::to_string(frames) + " frames");

  std::shared_ptr<AudioClip> clip(new AudioClip());
  clip->name_ = std::move(name);
  clip->frequency_ = static_cast<int>(rate);
  clip->channels_ = channels;
  clip->samples_ = frames;
  if (!clip->AllocatePcm(frames, channels)) return fail("out of memory for " + std::to_string(frames) + " frames");
  clip->decoder_ = std::move(decoder);

  const double lead = std::max(0.0, options.leadSeconds);
  const int64_t leadFrames = std::min<int64_t>(frames, static_cast<int64_t>(std::ceil(lead * rate)));
  const bool more = clip->DecodeUntil(options.background ? leadFrames : frames);
  if (clip->decoder_->written == 0) return fail(std::string("cannot decode: ") + mpg123_strerror(mh));

  if (more && clip->decoder_->written < frames) {
    try {
      clip->worker_->thread = std::thread([raw = clip.get()] { raw->DecodeRest(); });
      return clip;
    } catch (const std::system_error& e) {
      Log::Warning(clip->name_ + ": no decoding thread (" + e.what() + "), decoding now");
      clip->DecodeUntil(frames);
    }
  }
  clip->FinishDecoding();
  return clip;
}

bool AudioClip::DecodeUntil(int64_t target) {
  Decoder& d = *decoder_;
  const size_t frameBytes = sizeof(int16_t) * static_cast<size_t>(channels_);
  while (d.written < target) {
    if (worker_->cancel.load(std::memory_order_relaxed)) return false;
    const int64_t want = std::min(kDecodeStep, target - d.written);
    size_t done = 0;
    auto* at = reinterpret_cast<unsigned char*>(pcm_ + d.written * channels_);
    const int code = mpg123_read(d.handle, at, static_cast<size_t>(want) * frameBytes, &done);
    d.lastCode = code;
    d.written += static_cast<int64_t>(done / frameBytes);
    decoded_.store(d.written, std::memory_order_release);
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

void AudioClip::DecodeRest() {
  DecodeUntil(samples_);
  FinishDecoding();
}

void AudioClip::FinishDecoding() {
  Decoder& d = *decoder_;
  std::string problem;
  if (d.written < samples_ && !worker_->cancel.load()) {
    const std::string cause =
        d.lastCode == MPG123_DONE || d.lastCode == MPG123_OK ? "the stream ends early" : mpg123_strerror(d.handle);
    problem = "decoding stopped at frame " + std::to_string(d.written) + " of " + std::to_string(samples_) + " (" +
              cause + "); the rest is silence";
    // The frames never written are still untouched zero pages: silence.
    decoded_.store(samples_, std::memory_order_release);
    Log::Warning(name_ + ": " + problem);
  }
  // The file (or the downloaded bytes) is no longer needed once every frame is out.
  decoder_.reset();
  {
    std::lock_guard<std::mutex> lock(worker_->mutex);
    worker_->finished = true;
    worker_->problem = problem;
  }
  worker_->done.notify_all();
}

void AudioClip::WaitUntilDecoded() const {
  std::unique_lock<std::mutex> lock(worker_->mutex);
  worker_->done.wait(lock, [this] { return worker_->finished; });
}

std::string AudioClip::decodeProblem() const {
  std::lock_guard<std::mutex> lock(worker_->mutex);
  return worker_->problem;
}

int64_t AudioClip::ReadFrames(int64_t first, int64_t count, float* out) const {
  const int64_t available = decodedFrames();
  if (first < 0 || count <= 0 || first >= available) return 0;
  const int64_t n = std::min(count, available - first);
  const int16_t* from = pcm_ + first * channels_;
  const int64_t values = n * channels_;
  constexpr float kScale = 1.0f / 32768.0f;
  for (int64_t i = 0; i < values; ++i) out[i] = from[i] * kScale;
  return n;
}

}  // namespace engine
