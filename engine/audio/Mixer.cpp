#include "engine/audio/Mixer.h"

#include <algorithm>

#include "engine/audio/AudioVoice.h"

namespace engine {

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
  for (const auto& voice : voices_) voice->MixInto(out, frames, outputRate_, scratch_.data(), kScratchFrames);
  for (size_t i = 0; i < 2 * static_cast<size_t>(frames); ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace engine
