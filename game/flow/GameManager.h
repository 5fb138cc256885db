#pragma once
// The run controller: drives one run of one song (reset, placement, first tap, revive offer,
// continue, game over). It lives in the run scene with the vehicle it drives and keeps no state
// of its own beyond it. It sits in the flow layer because each of its steps changes the game
// phase and opens or closes the windows of the run; the vehicle and the windows call it through
// RunControl.
#include "engine/core/FieldVisitor.h"
#include "game/base/RunControl.h"
#include "game/base/SingletonMonoBehavior.h"

class PathFollower;

class GameManager : public SingletonMonoBehavior<GameManager>, public RunControl {
 public:
  engine::ObjRef<PathFollower> _player;

  void Start() override;
  void Fields(engine::FieldVisitor& v) override;

  void ResetGame() override;
  void GameReady() override;
  void PlayGame();
  void Revive() override;
  void Continue() override;
  void GameOver() override;
  void RoadEnded() override;
  void OnScore(int points, int multiplier) override;
  Standing RunStanding() const override;

 private:
  static const bool found_;
};
