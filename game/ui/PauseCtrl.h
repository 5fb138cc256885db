#pragma once
// Pause and resume of a run. Esc or P, or the window losing focus, pauses a run that is playing:
// the game clock stands still (so the song timeline, the vehicle, physics, tweens and timed
// waits stop together on the same frame) and the song's audio pauses, with the pause window on
// top. Esc, P or the window's button resumes: clock and audio go on from where both stood.
#include "engine/core/Component.h"
#include "game/base/SingletonMonoBehavior.h"

class PauseCtrl : public SingletonMonoBehavior<PauseCtrl> {
 public:
  bool isPaused = false;
  unsigned UpdatePhases() const override { return kUsesUpdate; }
  void Update() override;
  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;

  // Only a run that is playing (phase Phase1) pauses.
  bool CanPause() const;
  void Pause();
  void Resume();
};
