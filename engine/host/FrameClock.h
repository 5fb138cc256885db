#pragma once
// How far each frame of a window moves the game clock.
//
// With no song playing the wall clock leads: the step is the time since the last frame, a stall
// (a window drag, a slow load) cut to kMaxStepTicks so it is not replayed as one huge step.
//
// While the song plays (the clock voice: a non-looping voice marked "clock") the sound card
// leads. Each frame reads the song's heard position (the device's played position, less its
// latency and the audio offset setting) and:
//   - a song just started (or moved) is not heard at once: its sound is on its way through the
//     device's buffers. Until its first sound is heard the song is "waiting" (AudioClock): the
//     game clock runs on the wall clock, but what moves with the song stands still. The first
//     frame that hears it records where the stretch began (AudioClock::ConfirmSongStart): the
//     game time at that frame's start is the stretch's position then. A stretch still unheard
//     after kStartWait starts anyway (a device that never plays must not hold the run);
//   - from then on the game clock stands where the music is heard after every frame, however
//     long the frame: a difference within kSmooth of a plain wall-clock step is taken up by
//     kGain of it per frame (the reading's jitter does not shake the picture), anything more is
//     taken up at once, ahead or behind. A stall of the main thread is thus caught up in one
//     frame (up to kMaxCatchUpTicks; the rest on the next frames), which the frame loop runs as
//     several frames of at most kMaxStepTicks (FrameLoop::Advance), so nothing is skipped;
//   - a song whose heard position stands still for kStuck (the device stopped) lets the wall
//     clock lead again.
// The fixed steps of 0.02 s then follow the music: the game's own arithmetic is unchanged.
#include <cstdint>

#include "engine/core/Time.h"

namespace engine {

class AudioDevice;

class FrameClock {
 public:
  static constexpr int64_t kMaxStepTicks = Time::kTicksPerSecond / 10;  // five fixed steps
  static constexpr int64_t kMaxCatchUpTicks = 5 * Time::kTicksPerSecond;
  static constexpr double kSmooth = 0.004;
  static constexpr double kGain = 0.5;
  static constexpr double kStuck = 0.25;
  static constexpr double kStartWait = 2.0;

  FrameClock() = default;
  ~FrameClock();
  FrameClock(const FrameClock&) = delete;
  FrameClock& operator=(const FrameClock&) = delete;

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
  uint64_t waitGeneration_ = 0;
  double waitedFor_ = 0.0;
};

}  // namespace engine
