#pragma once
// The start-up object of the first scene: opens the database, loads the reference tables,
// registers its handlers and opens the song list; then, every fixed step, starts the run on a
// tap while the phase is Ready and advances the song timeline and the touch sampler.
#include <cstdint>

#include "engine/routine/Routine.h"
#include "game/base/Send.h"
#include "game/base/SingletonMonoBehavior.h"

class Launch : public SingletonMonoBehavior<Launch> {
 public:
  bool init = false;
  bool isLose = false;
  bool isWin = false;

  void Awake() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnDestroy() override;

  engine::Routine InitClient();
  void InitLogic();
  void InitScene(const ObjArray& objs);
  // One step of the song timeline, and the in-game progress bar after it (never past the
  // song's end). Each fixed step runs it once.
  static void StepTimeline();

 private:
  // A tap on a frame that ran no fixed step is kept for the next step, so no tap is lost
  // (at 60 frames and 50 steps a second, one frame in six has no step).
  bool tapPending_ = false;
  int64_t lastStepFrame_ = -1;
};
