/*
 * Sums the voices into one interleaved stereo block and, before each block, notes where one chosen
 * voice stands, so that a later question about an output time can be answered from those notes.
 * Mix fills that ring of notes and ClockAt reads it, counting both in output frames from
 * framesMixed_. One mutex covers the voice list, rate, frame counter and ring, and it stays held
 * while voices are called; the underrun and gap counters are atomics outside it.
 */
#include "engine/audio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioVoice.h"

namespace engine {

// A rate that is not positive becomes 48000 here and is ignored by SetOutputRate, so the divisions
// by outputRate_ in ClockAt never meet zero.
Mixer::Mixer(int outputRate) : outputRate_(outputRate > 0 ? outputRate : 48000), scratch_(2 * kScratchFrames) {}

int Mixer::outputRate() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return outputRate_;
}

void Mixer::SetOutputRate(int rate) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (rate > 0) outputRate_ = rate;
}

void Mixer::Add(std::shared_ptr<AudioVoice> voice) {
  if (!voice) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (std::find(voices_.begin(), voices_.end(), voice) == voices_.end()) voices_.push_back(std::move(voice));
}

void Mixer::Remove(const AudioVoice* voice) {
  // Declared before the lock, so it is destroyed after the unlock: if this was the last reference,
  // the voice's destructor runs without the mixer's mutex held.
  std::shared_ptr<AudioVoice> released;
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = std::find_if(voices_.begin(), voices_.end(),
                         [voice](const std::shared_ptr<AudioVoice>& v) { return v.get() == voice; });
  if (it == voices_.end()) return;
  released = std::move(*it);
  voices_.erase(it);
}

bool Mixer::Contains(const AudioVoice* voice) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::any_of(voices_.begin(), voices_.end(),
                     [voice](const std::shared_ptr<AudioVoice>& v) { return v.get() == voice; });
}

size_t Mixer::voiceCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return voices_.size();
}

void Mixer::Mix(float* out, int frames) {
  if (frames <= 0) return;
  std::fill(out, out + 2 * static_cast<size_t>(frames), 0.0f);
  std::lock_guard<std::mutex> lock(mutex_);
  if (auto clock = clockVoice_.lock()) {
    // Taken before the voices are mixed and before framesMixed_ grows, so the time and outStart
    // describe the same instant, the block's first frame.
    ClockBlock& b = clockBlocks_[clockNext_];
    const AudioVoice::ClockState c = clock->clockState();  // one lock: a change between reads cannot tear it
    b.outStart = framesMixed_;
    b.generation = c.generation;
    b.playing = c.playing;
    b.time = c.time;
    // Once all 64 slots are used the count stays at 64, and clockNext_ points at the oldest entry,
    // the next to be overwritten.
    clockNext_ = (clockNext_ + 1) % kClockBlocks;
    clockCount_ = std::min(clockCount_ + 1, kClockBlocks);
  }
  framesMixed_ += frames;
  int64_t silent = 0;
  for (const auto& voice : voices_) silent += voice->MixInto(out, frames, outputRate_, scratch_.data(), kScratchFrames);
  // The sum runs over the voices: two that each report 100 silent frames add 200 to the frames but
  // one to the blocks.
  if (silent > 0) {
    underrunFrames_.fetch_add(silent, std::memory_order_relaxed);
    underrunBlocks_.fetch_add(1, std::memory_order_relaxed);
  }
  // Clamping waits until the whole sum is there, so a loud voice can still be offset by another;
  // 0.8 + 0.7 ends as 1.0.
  for (size_t i = 0; i < 2 * static_cast<size_t>(frames); ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace engine

namespace engine {

int64_t Mixer::framesMixed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return framesMixed_;
}

Mixer::Underruns Mixer::underruns() const {
  // Each counter is loaded by itself, so a Mix running meanwhile can make them differ by a block;
  // the figures suit a report, not exact accounting.
  Underruns u;
  u.frames = underrunFrames_.load(std::memory_order_relaxed);
  u.blocks = underrunBlocks_.load(std::memory_order_relaxed);
  u.gaps = gaps_.load(std::memory_order_relaxed);
  u.gapSeconds = static_cast<double>(gapMicros_.load(std::memory_order_relaxed)) / 1e6;
  std::lock_guard<std::mutex> lock(mutex_);
  u.framesMixed = framesMixed_;
  u.outputRate = outputRate_;
  return u;
}

std::string Mixer::UnderrunReport() const {
  const Underruns u = underruns();
  char line[300];
  std::snprintf(line, sizeof line,
                "%.1f s mixed; %lld frames (%.3f s) of silence where a playing clip was not decoded yet, in %lld "
                "blocks; %lld gaps (%.3f s) where the device came for sound after it had played out what it had",
                u.outputRate > 0 ? static_cast<double>(u.framesMixed) / u.outputRate : 0.0,
                static_cast<long long>(u.frames), u.outputRate > 0 ? static_cast<double>(u.frames) / u.outputRate : 0.0,
                static_cast<long long>(u.blocks), static_cast<long long>(u.gaps), u.gapSeconds);
  return line;
}

void Mixer::AddDeviceGap(double seconds) {
  gaps_.fetch_add(1, std::memory_order_relaxed);
  // Kept as whole microseconds in an integer atomic: 0.0125 s adds 12500. A negative length still
  // counts as a gap but adds no time.
  gapMicros_.fetch_add(std::llround(std::max(0.0, seconds) * 1e6), std::memory_order_relaxed);
}

void Mixer::SetClockVoice(const std::shared_ptr<AudioVoice>& voice) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Setting the same voice again keeps its history. A different one empties the ring, since the
  // old blocks describe another voice's positions.
  if (voice == clockVoice_.lock()) return;
  clockVoice_ = voice;
  clockCount_ = 0;
  clockNext_ = 0;
}

std::shared_ptr<AudioVoice> Mixer::clockVoice() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return clockVoice_.lock();
}

AudioClockReading Mixer::ClockAt(double outputSeconds) const {
  AudioClockReading r;
  std::lock_guard<std::mutex> lock(mutex_);
  std::shared_ptr<AudioVoice> voice = clockVoice_.lock();
  if (!voice) return r;
  r.hasVoice = true;
  const AudioVoice::Anchor a = voice->anchor();
  r.generation = a.generation;
  r.anchorTime = a.time;
  r.playing = voice->isPlaying();
  r.loop = voice->loop();
  const double rate = outputRate_;
  const double at = outputSeconds * rate;  // in output frames

  // The blocks of the current stretch, oldest first; the first one that played is where the
  // stretch reached the output.
  const ClockBlock* first = nullptr;
  const ClockBlock* containing = nullptr;
  for (size_t i = 0; i < clockCount_; ++i) {
    // Oldest first: with 3 blocks and clockNext_ 3, i = 0 gives (3 + 64 - 3) % 64 = 0. Adding
    // kClockBlocks first keeps the unsigned subtraction from wrapping.
    const ClockBlock& b = clockBlocks_[(clockNext_ + kClockBlocks - clockCount_ + i) % kClockBlocks];
    if (b.generation != a.generation) continue;
    if (!first && b.playing) first = &b;
    // Block starts only rise, so the last assignment leaves the newest block that begins at or
    // before the asked moment.
    if (first && static_cast<double>(b.outStart) <= at) containing = &b;
  }
  // With 96000 frames mixed at 48000 Hz, a moment at frame 93600 and a voice standing at 0, the
  // reading is -0.05 s.
  if (!first) {
    // Not mixed yet: it starts at the next block.
    r.time = voice->time() - (static_cast<double>(framesMixed_) - at) / rate;
    return r;
  }
  if (!containing) {
    // The moment precedes the oldest playing block kept, so this counts back from it: 4800 frames
    // earlier at 48000 Hz reads 0.1 s less.
    r.time = first->time - (static_cast<double>(first->outStart) - at) / rate;
    return r;
  }
  if (!containing->playing) {
    // The stretch ended (the clip ran out) before this moment; it reads where it stopped.
    r.time = voice->clip() ? voice->time() : 0.0;
    const ClockBlock* last = nullptr;
    for (size_t i = 0; i < clockCount_; ++i) {
      const ClockBlock& b = clockBlocks_[(clockNext_ + kClockBlocks - clockCount_ + i) % kClockBlocks];
      if (b.generation == a.generation && b.playing && b.outStart <= containing->outStart) last = &b;
    }
    // The last playing block carries on up to the start of the silent one, which can overshoot the
    // clip's end by part of a block; the cap below cuts that off.
    if (last) r.time = last->time + static_cast<double>(containing->outStart - last->outStart) / rate;
    if (std::shared_ptr<AudioClip> clip = voice->clip(); clip && clip->frequency() > 0 && clip->lengthKnown())
      r.time = std::min(r.time, static_cast<double>(clip->knownSamples()) / clip->frequency());
    return r;
  }
  r.time = containing->time + (at - static_cast<double>(containing->outStart)) / rate;
  // The mixer's lock is held: a length still being counted is not waited for (no end yet).
  if (std::shared_ptr<AudioClip> clip = voice->clip(); clip && clip->frequency() > 0 && clip->lengthKnown()) {
    // Clip samples are divided by the clip's own frequency, not the output rate, to give seconds.
    const double length = static_cast<double>(clip->knownSamples()) / clip->frequency();
    // A looping 60 s clip reads 61.5 as 1.5. fmod by zero would give NaN, so an empty clip takes
    // the other branch.
    if (r.loop && length > 0) r.time = std::fmod(r.time, length);
    else r.time = std::min(r.time, length);
  }
  return r;
}

}  // namespace engine
