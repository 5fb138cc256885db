#pragma once
// Holds the game phase; reacts to InitScene, Phase1, Lose and Win. Every change of the phase is
// a call of SetPhase, from here or from the run controller (GameManager); the layers below the
// flow read the phase through CurrentPhase.
#include "engine/routine/Routine.h"
#include "game/base/GamePhase.h"
#include "game/base/Send.h"
#include "game/base/SingletonMonoBehavior.h"

class GameStateCtrl : public SingletonMonoBehavior<GameStateCtrl> {
 public:
  bool isLose = false;
  bool isWin = false;

  void Awake() override;
  void OnDestroy() override;

  GamePhase gamePhase() const { return gamePhase_; }
  void SetPhase(GamePhase phase) { gamePhase_ = phase; }

  void Init(const ObjArray& objs);
  void Phase1(const ObjArray& objs);
  void Lose(const ObjArray& objs);
  void Win(const ObjArray& objs);
  void OnMainUI();
  // True outside Phase1 and Phase2.
  bool IsNotInGame() const { return ::IsNotInGame(gamePhase_); }

 private:
  engine::Routine WaitLose();
  engine::Routine WaitWin();
  // WaitLose and WaitWin: after `seconds`, phase None and the result window instead of the
  // in-game display.
  engine::Routine ShowResultAfter(float seconds);
  GamePhase gamePhase_ = GamePhase::None;
  bool registered_ = false;
  static const bool phaseReadable_;
};
