#include "game/ui/UIRevive.h"

#include "engine/core/ComponentRegistry.h"
#include "game/run/GameManager.h"
#include "game/ui/AdCtrl.h"
#include "game/ui/WindowMgr.h"

TILTRUN_COMPONENT(UIRevive);

void UIRevive::OnContinue() {
  videoFailed = false;
  engine::ObjRef<UIRevive> self(this);
  AdCtrl::Instance()->ShowVideoAds(
      [self] {
        if (self && self->hasOpen) self->OnRewarded();
      },
      [self] {
        if (self) self->videoFailed = true;
      });
}

void UIRevive::OnRewarded() {
  CloseWindow();
  WindowMgr::Instance().OpenWindow("UIIngame");
  GameManager::Instance()->Continue();
}

void UIRevive::OnRefused() { GameManager::Instance()->GameOver(); }
