#pragma once
// Drives one run of one song: reset, placement, first tap, revive offer, continue, game over.
// Keeps no state of its own beyond the vehicle it drives.
#include "engine/core/FieldVisitor.h"
#include "game/base/SingletonMonoBehavior.h"

class PathFollower;

class GameManager : public SingletonMonoBehavior<GameManager> {
 public:
  engine::ObjRef<PathFollower> _player;

  void Start() override;
  void Fields(engine::FieldVisitor& v) override;

  void ResetGame();
  void GameReady();
  void PlayGame();
  void Revive();
  void Continue();
  void GameOver();
  void OnIngame() {}
};
