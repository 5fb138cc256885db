#pragma once
// How far each frame of a window moves the game clock.
//
// With no song playing the wall clock leads: the step is the time since the last frame, a stall
// (a window drag, a slow load) cut to kMaxStepTicks so it is not replayed as one huge step.
//
// While the song plays (the clock voice: a non-looping voice marked "clock") the sound card
// leads. Each frame the song's heard position (the device's played position, less its latency
// and the audio offset setting) is compared with where the game clock puts the song (the
// voice's anchor: the game time its current stretch started, and its position then), and:
//   - a difference within kBand is taken up smoothly: a tenth of it per frame, never more than a
//     tenth of the frame's own length, so the motion never visibly jumps and a sound card whose
//     crystal runs a little fast or slow is followed exactly;
//   - a game clock behind by more (a stall) catches up in steps of at most kMaxStepTicks, one
//     per frame, until it stands where the music is;
//   - a game clock ahead by more (the music has not reached the speaker yet at a start) runs at
//     half speed until the music comes level.
// The fixed steps of 0.02 s then follow the music: the game's own arithmetic is unchanged.
// A song whose heard position stands still for kStuck (the device stopped) lets the wall clock
// lead again.
#include <cstdint>

#include "engine/core/Time.h"

namespace engine {

class AudioDevice;

class FrameClock {
 public:
  static constexpr int64_t kMaxStepTicks = Time::kTicksPerSecond / 10;  // five fixed steps
  static constexpr double kBand = 0.015;
  static constexpr double kGain = 0.1;
  static constexpr double kMaxNudge = 0.1;
  static constexpr double kStuck = 0.25;

  // The step of the frame about to run, for `wallSeconds` of wall time since the last frame and
  // the device that plays the sound (may be null). Records the song reading in AudioClock.
  int64_t Next(double wallSeconds, const AudioDevice* device);

  // True when the last step followed the song.
  bool following() const { return following_; }
  // The song's heard position less where the game clock stands after the last step, in seconds
  // (positive: the game is behind); 0 when not following.
  double lastError() const { return lastError_; }

 private:
  bool following_ = false;
  double lastError_ = 0.0;
  uint64_t lastGeneration_ = 0;
  double lastHeard_ = 0.0;
  double stuckFor_ = 0.0;
};

}  // namespace engine
