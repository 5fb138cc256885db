/*
 * Compares the song clock with the heard music once per call and keeps the largest gap seen.
 */
#include "game/songs/TimingMeter.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClock.h"
#include "engine/core/Time.h"
#include "game/base/GamePhase.h"
#include "game/songs/TimeCtrl.h"

void TimingMeter::Sample() {
  const engine::AudioClockFrame& f = engine::AudioClock::frame();
  const bool inGame = !IsNotInGame(CurrentPhase::Peek());
  if (TimeCtrl::HasInstance()) curTimeMusic_ = TimeCtrl::Instance()->curTimeMusic;
  // A reading of another frame (none yet, or a host that records none) says nothing.
  playing_ = f.playing && inGame && f.frameTicks == engine::Time::frameTicks();
  // The last audio time and error stay as they were while nothing plays.
  if (!playing_) return;
  const double sinceStep = engine::Time::TicksToSeconds(engine::Time::frameTicks() - engine::Time::fixedTicks());
  audioTime_ = f.heard;
  // Clock 10.00, heard 10.03, offset 0.01 and 0.01 since the step give -0.01: the timeline is
  // behind.
  error_ = curTimeMusic_ - (f.heard - engine::AudioClock::offset() - sinceStep);
  maxSyncError_ = std::max(maxSyncError_, std::abs(error_));
}
