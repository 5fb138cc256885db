#include "engine/host/FrameClock.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClock.h"
#include "engine/audio/AudioDevice.h"

namespace engine {

int64_t FrameClock::Next(double wallSeconds, const AudioDevice* device) {
  if (!std::isfinite(wallSeconds) || wallSeconds < 0) wallSeconds = 0;
  AudioClockReading song;
  if (device) song = device->ReadClock();
  bool follow = song.hasVoice && song.playing && !song.loop;
  // A device that stopped taking audio (a lost output, a driver that hangs) must not hold the
  // game: when the song's position stands still for longer than kStuck, the wall clock leads.
  if (follow && song.generation == lastGeneration_ && song.time == lastHeard_) stuckFor_ += wallSeconds;
  else stuckFor_ = 0;
  lastGeneration_ = song.generation;
  lastHeard_ = song.time;
  if (stuckFor_ > kStuck) follow = false;

  double step = wallSeconds;
  if (follow) {
    const double heard = song.time - AudioClock::offset();
    const double game = song.anchorTime + Time::TicksToSeconds(Time::frameTicks() - song.anchorTicks);
    const double lag = heard - game;         // the step that would put the game where the music is
    const double error = lag - wallSeconds;  // what a plain wall-clock step would leave over
    if (error > kBand) step = lag;           // behind: catch up
    else if (error < -kBand) step = std::max(lag, 0.5 * wallSeconds);  // ahead: half speed
    else step = wallSeconds + std::clamp(kGain * error, -kMaxNudge * wallSeconds, kMaxNudge * wallSeconds);
  }
  const int64_t ticks = std::clamp<int64_t>(Time::SecondsToTicks(step), 1, kMaxStepTicks);

  following_ = follow;
  AudioClockFrame frame;
  frame.playing = follow;
  frame.led = follow;
  frame.frameTicks = Time::frameTicks() + ticks;
  if (song.hasVoice) frame.heard = song.time;
  if (follow) {
    const double game = song.anchorTime + Time::TicksToSeconds(frame.frameTicks - song.anchorTicks);
    lastError_ = song.time - AudioClock::offset() - game;
  } else {
    lastError_ = 0.0;
  }
  AudioClock::RecordFrame(frame);
  return ticks;
}

}  // namespace engine
