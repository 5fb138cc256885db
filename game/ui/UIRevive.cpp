#include "game/ui/UIRevive.h"

#include "engine/core/ComponentRegistry.h"
#include "game/run/GameManager.h"
#include "game/ui/WindowMgr.h"

TILTRUN_COMPONENT(UIRevive);

void UIRevive::OnRewarded() {
  CloseWindow();
  WindowMgr::Instance().OpenWindow("UIIngame");
  GameManager::Instance()->Continue();
}

void UIRevive::OnRefused() { GameManager::Instance()->GameOver(); }
