#pragma once
// The run's sound effects: the tap that starts a run, a coin, a crash, a revive and the finish.
// They are synthesised here on first use (short tones, a chime, a noise burst, an arpeggio, a
// chord), played at a volume under the music's, and silent while the settings' sound switch is
// off. A few sources on one process-long object let effects overlap.
#include <memory>

#include "engine/audio/AudioClip.h"

enum class RunSfx { tap = 0, coin, crash, revive, finish, count };

class RunSounds {
 public:
  static constexpr float kVolume = 0.5f;  // the music plays at 1
  static constexpr int kRate = 22050;
  // Plays the effect unless the sound switch is off.
  static void Play(RunSfx sfx);
  // The synthesised clip (made once).
  static std::shared_ptr<engine::AudioClip> Clip(RunSfx sfx);
  // Effects played since start (for tests and the log).
  static inline int played[static_cast<int>(RunSfx::count)] = {};
};
