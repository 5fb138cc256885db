#pragma once
// A clip of silence of a given length, for tests that need a song length without a song.
#include <cmath>
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace testsupport {

inline std::shared_ptr<engine::AudioClip> SilentClip(double seconds, int rate = 8000) {
  auto frames = static_cast<std::size_t>(std::llround(seconds * rate));
  return engine::AudioClip::FromSamples("silence", rate, 1, std::vector<int16_t>(frames, 0));
}

}  // namespace testsupport
