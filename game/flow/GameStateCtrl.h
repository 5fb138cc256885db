#pragma once
// Holds the game phase; reacts to InitScene, Phase1, Lose and Win.
#include "engine/routine/Routine.h"
#include "game/base/GamePhase.h"
#include "game/base/Send.h"
#include "game/base/SingletonMonoBehavior.h"

class GameStateCtrl : public SingletonMonoBehavior<GameStateCtrl> {
 public:
  GamePhase gamePhase = GamePhase::None;
  bool isLose = false;
  bool isWin = false;

  void Awake() override;
  void OnDestroy() override;

  void Init(const ObjArray& objs);
  void Phase1(const ObjArray& objs);
  void Lose(const ObjArray& objs);
  void Win(const ObjArray& objs);
  void OnMainUI();
  // True outside Phase1 and Phase2.
  bool IsNotInGame() const;

 private:
  engine::Routine WaitLose();
  engine::Routine WaitWin();
  bool registered_ = false;
};
