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
  if (!registered_) return;
  Send::UnregisterMsg(SendType::Lose, {this, &GameStateCtrl::Lose});
  Send::UnregisterMsg(SendType::Win, {this, &GameStateCtrl::Win});
  Send::UnregisterMsg(SendType::InitScene, {this, &GameStateCtrl::Init});
  Send::UnregisterMsg(SendType::Phase1, {this, &GameStateCtrl::Phase1});
}

void GameStateCtrl::Init(const ObjArray&) {
  gamePhase = GamePhase::Ready;
  isLose = false;
  isWin = false;
}

void GameStateCtrl::Phase1(const ObjArray&) { gamePhase = GamePhase::Phase1; }

void GameStateCtrl::Lose(const ObjArray&) {
  if (isLose) return;
  gamePhase = GamePhase::None;
  isLose = true;
  MusicCtrl::Instance()->Stop();
  CoDelegator::Coroutine(WaitLose(), "WaitLose");
}

void GameStateCtrl::Win(const ObjArray&) {
  if (isWin) return;
  isWin = true;
  gamePhase = GamePhase::Win;
  MusicCtrl::Instance()->Stop();
  CoDelegator::Coroutine(WaitWin(), "WaitWin");
}

engine::Routine GameStateCtrl::WaitLose() {
  co_await engine::WaitForSeconds(3.0f);
  gamePhase = GamePhase::None;
  WindowMgr::Instance().CloseWindow<UIIngame>();
  WindowMgr::Instance().OpenWindow<UIWin>();
}

engine::Routine GameStateCtrl::WaitWin() {
  co_await engine::WaitForSeconds(4.5f);
  gamePhase = GamePhase::None;
  WindowMgr::Instance().CloseWindow<UIIngame>();
  WindowMgr::Instance().OpenWindow<UIWin>();
}

void GameStateCtrl::OnMainUI() {
  gamePhase = GamePhase::None;
  WindowMgr::Instance().OpenWindow<UIMain>();
  if (UIRootTwoD::Instance()) UIRootTwoD::Instance()->DestroyFirstUI();
}

bool GameStateCtrl::IsNotInGame() const {
  // None, Ready and Revive as a mask over the values, plus Win and GameOver.
  constexpr unsigned kMask = (1u << static_cast<int>(GamePhase::None)) | (1u << static_cast<int>(GamePhase::Ready)) |
                             (1u << static_cast<int>(GamePhase::Revive));
  int v = static_cast<int>(gamePhase);
  if (v >= 0 && v < 32 && (kMask & (1u << v))) return true;
  return gamePhase == GamePhase::Win || gamePhase == GamePhase::GameOver;
}
