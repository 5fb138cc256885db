/*
 * Turns messages into phase changes and, at the end of a run, replaces the in-game display with
 * the result window. Lose and Win each latch a flag, stop the music and start a delayed coroutine;
 * Init clears both flags so that the next run can end again. Handlers registered in Awake are
 * removed in OnDestroy.
 */
#include "game/flow/GameStateCtrl.h"

#include "engine/core/ComponentRegistry.h"
#include "game/base/CoDelegator.h"
#include "game/songs/MusicCtrl.h"
#include "game/ui/UIIngame.h"
#include "game/ui/UIMain.h"
#include "game/ui/UIRootTwoD.h"
#include "game/ui/UIWin.h"
#include "game/ui/WindowMgr.h"

TILTRUN_COMPONENT(GameStateCtrl);

// The layers below read the phase through CurrentPhase.
const bool GameStateCtrl::phaseReadable_ = [] {
  // With make false and no instance, this answers None without calling Instance().
  CurrentPhase::reader_ = [](bool make) {
    return make || GameStateCtrl::HasInstance() ? GameStateCtrl::Instance()->gamePhase() : GamePhase::None;
  };
  return true;
}();

void GameStateCtrl::Awake() {
  if (!CheckInstance()) return;
  engine::Object::DontDestroyOnLoad(gameObject());
  Send::RegisterMsg(SendType::Lose, {this, &GameStateCtrl::Lose});
  Send::RegisterMsg(SendType::Win, {this, &GameStateCtrl::Win});
  Send::RegisterMsg(SendType::InitScene, {this, &GameStateCtrl::Init});
  Send::RegisterMsg(SendType::Phase1, {this, &GameStateCtrl::Phase1});
  registered_ = true;
}

void GameStateCtrl::OnDestroy() {
  // An instance that failed CheckInstance in Awake registered nothing, so it has nothing to
  // remove.
  if (!registered_) return;
  Send::UnregisterMsg(SendType::Lose, {this, &GameStateCtrl::Lose});
  Send::UnregisterMsg(SendType::Win, {this, &GameStateCtrl::Win});
  Send::UnregisterMsg(SendType::InitScene, {this, &GameStateCtrl::Init});
  Send::UnregisterMsg(SendType::Phase1, {this, &GameStateCtrl::Phase1});
}

void GameStateCtrl::Init(const ObjArray&) {
  SetPhase(GamePhase::Ready);
  isLose = false;
  isWin = false;
}

void GameStateCtrl::Phase1(const ObjArray&) { SetPhase(GamePhase::Phase1); }

void GameStateCtrl::Lose(const ObjArray&) {
  if (isLose) return;
  // A loss goes to None at once, while a win keeps phase Win for the 4.5 seconds before
  // ShowResultAfter sets None.
  SetPhase(GamePhase::None);
  isLose = true;
  MusicCtrl::Instance()->Stop();
  CoDelegator::Coroutine(WaitLose(), "WaitLose");
}

void GameStateCtrl::Win(const ObjArray&) {
  if (isWin) return;
  isWin = true;
  SetPhase(GamePhase::Win);
  MusicCtrl::Instance()->Stop();
  CoDelegator::Coroutine(WaitWin(), "WaitWin");
}

engine::Routine GameStateCtrl::WaitLose() { return ShowResultAfter(3.0f); }

engine::Routine GameStateCtrl::WaitWin() { return ShowResultAfter(4.5f); }

engine::Routine GameStateCtrl::ShowResultAfter(float seconds) {
  co_await engine::WaitForSeconds(seconds);
  SetPhase(GamePhase::None);
  WindowMgr::Instance().CloseWindow<UIIngame>();
  WindowMgr::Instance().OpenWindow<UIWin>();
}

void GameStateCtrl::OnMainUI() {
  SetPhase(GamePhase::None);
  WindowMgr::Instance().OpenWindow<UIMain>();
  // The root may be absent here, so it is checked before use.
  if (UIRootTwoD::Instance()) UIRootTwoD::Instance()->DestroyFirstUI();
}
