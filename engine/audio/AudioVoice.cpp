#include "engine/audio/AudioVoice.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"

namespace engine {
namespace {

void AddFrames(float* out, const float* in, int64_t frames, int channels, float volume) {
  if (channels == 1) {
    for (int64_t i = 0; i < frames; ++i) {
      const float s = in[i] * volume;
      out[2 * i] += s;
      out[2 * i + 1] += s;
    }
  } else {
    for (int64_t i = 0; i < 2 * frames; ++i) out[i] += in[i] * volume;
  }
}

// The clip's length, or while its worker is still counting its frames, a length no voice reaches
// before the count is in (it takes milliseconds; the first seconds are decoded already). Small
// enough that length × output rate fits in 64 bits.
int64_t EndOf(const AudioClip& clip) {
  const int64_t known = clip.knownSamples();
  return known >= 0 ? known : int64_t{1} << 40;
}

}  // namespace

void AudioVoice::SetClip(std::shared_ptr<AudioClip> clip) {
  std::shared_ptr<AudioClip> old;  // released after the lock, never on the audio thread
  std::lock_guard<std::mutex> lock(mutex_);
  if (clip == clip_) return;
  old = std::move(clip_);
  clip_ = std::move(clip);
  playing_ = false;
  paused_ = false;
  positionSet_ = false;
  RewindLocked();
  NewStretchLocked();
}

std::shared_ptr<AudioClip> AudioVoice::clip() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return clip_;
}

double AudioVoice::time() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return TimeLocked();
}

double AudioVoice::TimeLocked() const {
  if (!clip_) return 0.0;
  const double frames =
      static_cast<double>(frame_) + static_cast<double>(remainder_) / static_cast<double>(remainderScale_);
  return frames / clip_->frequency();
}

void AudioVoice::SetTime(double seconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!clip_) return;
  if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
  const double frame = std::min(std::round(seconds * clip_->frequency()), static_cast<double>(EndOf(*clip_)));
  frame_ = static_cast<int64_t>(frame);
  remainder_ = 0;
  positionSet_ = true;
  NewStretchLocked();
  clip_->ReadFrom(frame_);  // a streamed clip starts decoding there before the mixer asks
}

int64_t AudioVoice::timeSamples() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return frame_;
}

void AudioVoice::SetTimeSamples(int64_t frame) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!clip_) return;
  frame_ = std::clamp<int64_t>(frame, 0, EndOf(*clip_));
  remainder_ = 0;
  positionSet_ = true;
  NewStretchLocked();
  clip_->ReadFrom(frame_);
}

bool AudioVoice::loop() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return loop_;
}

void AudioVoice::SetLoop(bool loop) {
  std::lock_guard<std::mutex> lock(mutex_);
  loop_ = loop;
}

float AudioVoice::volume() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return volume_;
}

void AudioVoice::SetVolume(float volume) {
  std::lock_guard<std::mutex> lock(mutex_);
  volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
}

void AudioVoice::Play() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!clip_) return;
  if (playing_ && !paused_ && !positionSet_) RewindLocked();
  playing_ = true;
  paused_ = false;
  positionSet_ = false;
  NewStretchLocked();
}

void AudioVoice::Stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  playing_ = false;
  paused_ = false;
  positionSet_ = false;
  RewindLocked();
  NewStretchLocked();
}

void AudioVoice::Pause() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (playing_ && !paused_) {
    paused_ = true;
    NewStretchLocked();
  }
}

void AudioVoice::UnPause() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (paused_) {
    paused_ = false;
    NewStretchLocked();
  }
}

AudioVoice::Anchor AudioVoice::anchor() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return anchor_;
}

AudioVoice::ClockState AudioVoice::clockState() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return {anchor_.generation, playing_ && !paused_, TimeLocked()};
}

void AudioVoice::NewStretchLocked() {
  ++anchor_.generation;
  anchor_.time = TimeLocked();
}

bool AudioVoice::isPlaying() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return playing_ && !paused_;
}

bool AudioVoice::isPaused() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return playing_ && paused_;
}

void AudioVoice::RewindLocked() {
  frame_ = 0;
  remainder_ = 0;
}

int64_t AudioVoice::MixInto(float* out, int frames, int outputRate, float* scratch, int scratchFrames) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!playing_ || paused_ || !clip_ || frames <= 0 || outputRate <= 0) return 0;
  const AudioClip& clip = *clip_;
  const int64_t length = EndOf(clip);
  const int64_t rate = clip.frequency();
  const int channels = clip.channels();
  const int64_t outRate = outputRate;
  if (length <= 0) {
    playing_ = false;
    RewindLocked();
    return 0;
  }
  if (remainderScale_ != outRate) {
    remainder_ = remainder_ * outRate / remainderScale_;
    remainderScale_ = outRate;
  }

  // At the end a looping voice wraps; any other stops and rewinds, at once, so isPlaying() turns
  // false on the very frame the clip ends.
  auto atEnd = [&] {
    if (frame_ < length) return false;
    if (loop_) {
      frame_ %= length;
      return false;
    }
    playing_ = false;
    RewindLocked();
    return true;
  };
  if (atEnd()) return 0;
  int64_t done = 0;
  int64_t silent = 0;  // output frames the clip had not decoded yet
  while (done < frames) {
    const int64_t todo = frames - done;
    float* dst = out + 2 * done;

    if (rate == outRate && remainder_ == 0) {
      const int64_t count = std::min({todo, length - frame_, static_cast<int64_t>(scratchFrames)});
      const int64_t got = clip.ReadFrames(frame_, count, scratch);  // undecoded frames are silent
      AddFrames(dst, scratch, got, channels, volume_);
      silent += count - got;
      frame_ += count;
      done += count;
      if (atEnd()) return silent;
      continue;
    }

    // Output frame j sits at clip position (base + j·rate) / outRate; it blends the two clip
    // frames around that position.
    const int64_t base = frame_ * outRate + remainder_;
    const int64_t untilEnd = (length * outRate - base + rate - 1) / rate;
    const int64_t fitsScratch = std::max<int64_t>(1, (scratchFrames - 2) * outRate / rate);
    const int64_t count = std::min({todo, untilEnd, fitsScratch});
    const int64_t lastIndex = (base + (count - 1) * rate) / outRate;
    const int64_t span = lastIndex - frame_ + 2;
    const int64_t inClip = std::min(span, length - frame_);
    const int64_t got = clip.ReadFrames(frame_, inClip, scratch);
    std::fill(scratch + got * channels, scratch + span * channels, 0.0f);
    if (got < inClip) {
      // Output frame j blends clip frames index and index + 1; from the first j whose second
      // frame is missing on, it is (partly) silence.
      const int64_t numerator = (frame_ + got - 1) * outRate - base;
      const int64_t firstSilent = numerator <= 0 ? 0 : (numerator + rate - 1) / rate;
      silent += std::max<int64_t>(0, count - firstSilent);
    }
    if (inClip < span && inClip > 0) {
      // The frame after the last one: the first frame again when looping, else the last held.
      float* after = scratch + inClip * channels;
      if (!(loop_ && clip.ReadFrames(0, 1, after) == 1)) std::copy(after - channels, after, after);
    }
    const float invOut = 1.0f / static_cast<float>(outRate);
    for (int64_t j = 0; j < count; ++j) {
      const int64_t p = base + j * rate;
      const int64_t index = p / outRate - frame_;
      const float frac = static_cast<float>(p % outRate) * invOut;
      const float* a = scratch + index * channels;
      const float* b = a + channels;
      const float left = (a[0] + (b[0] - a[0]) * frac) * volume_;
      const float right = channels == 1 ? left : (a[1] + (b[1] - a[1]) * frac) * volume_;
      dst[2 * j] += left;
      dst[2 * j + 1] += right;
    }
    const int64_t next = base + count * rate;
    frame_ = next / outRate;
    remainder_ = next % outRate;
    done += count;
    if (atEnd()) return silent;
  }
  return silent;
}

}  // namespace engine
