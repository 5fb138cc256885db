#include "engine/host/FrameClock.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/audio/AudioClock.h"
#include "engine/audio/AudioDevice.h"

namespace engine {

FrameClock::~FrameClock() { AudioClock::SetFollowing(false); }

int64_t FrameClock::Next(double wallSeconds, const AudioDevice* device) {
  if (!std::isfinite(wallSeconds) || wallSeconds < 0) wallSeconds = 0;
  AudioClockReading song;
  if (device) {
    AudioClock::SetFollowing(true);
    song = device->ReadClock();
  }
  bool follow = song.hasVoice && song.playing && !song.loop;
  // A device that stopped taking audio (a lost output, a driver that hangs) must not hold the
  // game: when the song's position stands still for longer than kStuck, the wall clock leads.
  if (follow && song.generation == lastGeneration_ && song.time == lastHeard_) stuckFor_ += wallSeconds;
  else stuckFor_ = 0;
  lastGeneration_ = song.generation;
  lastHeard_ = song.time;

  const double heard = song.time - AudioClock::offset();
  bool waiting = false;
  if (follow && song.generation != AudioClock::songStart().generation) {
    if (song.generation != waitGeneration_) {
      waitGeneration_ = song.generation;
      waitedFor_ = 0;
    } else {
      waitedFor_ += wallSeconds;
    }
    if (heard < song.anchorTime && waitedFor_ < kStartWait) waiting = true;
    else AudioClock::ConfirmSongStart(song.generation, Time::frameTicks(), song.anchorTime);
  }
  if (waiting || stuckFor_ > kStuck) follow = false;

  int64_t ticks;
  const SongStart& start = AudioClock::songStart();
  if (follow) {
    const double game = start.time + Time::TicksToSeconds(Time::frameTicks() - start.ticks);
    const double lag = heard - game;         // the step that puts the game where the music is
    const double error = lag - wallSeconds;  // what a plain wall-clock step would leave over
    const double step = std::abs(error) <= kSmooth ? wallSeconds + kGain * error : lag;
    ticks = std::clamp<int64_t>(Time::SecondsToTicks(step), 0, kMaxCatchUpTicks);
  } else {
    ticks = std::clamp<int64_t>(Time::SecondsToTicks(wallSeconds), 1, kMaxStepTicks);
  }

  following_ = follow;
  AudioClockFrame frame;
  frame.playing = follow;
  frame.waiting = waiting;
  frame.led = follow;
  frame.readAt = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  frame.frameTicks = Time::frameTicks() + ticks;
  if (song.hasVoice) frame.heard = song.time;
  lastError_ = follow ? heard - (start.time + Time::TicksToSeconds(frame.frameTicks - start.ticks)) : 0.0;
  AudioClock::RecordFrame(frame);
  return ticks;
}

}  // namespace engine
