#pragma once
// Pause and resume of a run. The display's pause button, Esc or P, or the window losing focus
// pauses a run that is playing: the game clock stands still (so the song timeline, the vehicle,
// physics, tweens and timed waits stop together on the same frame) and the song's audio pauses,
// with the pause window on top. The car keeps the lean it had. A finger put down on the pause
// window (or Esc, P) starts a 3-2-1 countdown over the run, the clock still standing: the finger
// already steers during it, from the lean the car kept, and when it ends clock and audio go on
// from where both stood. The window losing focus during the countdown pauses again.
#include "engine/core/Component.h"
#include "game/base/SingletonMonoBehavior.h"

class PauseCtrl : public SingletonMonoBehavior<PauseCtrl> {
 public:
  static constexpr float kCountdownSeconds = 3.0f;

  // The clock stands still: paused, or counting down to go on.
  bool isPaused = false;
  bool countingDown = false;
  // Seconds of the countdown left (wall time, as the game clock stands still).
  float countdownLeft = 0.0f;

  unsigned UpdatePhases() const override { return kUsesUpdate; }
  void Update() override;
  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;

  // Only a run that is playing (phase Phase1) pauses.
  bool CanPause() const;
  // Whether the player's finger steers the car: always but while the pause window is up.
  bool SteeringOn() const { return !isPaused || countingDown; }
  void Pause();
  // Starts the countdown from the pause window.
  void BeginResume();
  // Goes on at once (the countdown's end).
  void Resume();

 private:
  void ShowCountdown();
  // Tells the vehicle (PauseState) where the pause stands.
  void Sync();
};
