#include "game/ui/UIIngame.h"

#include "engine/core/ComponentRegistry.h"
#include "game/core/Send.h"

TILTRUN_COMPONENT(UIIngame);

void UIIngame::MoveBar(float value) { barValue = value; }

void UIIngame::ActiveTut() {
  tutShown = true;
  isHideTut = false;
}

void UIIngame::HideTut() {
  tutShown = false;
  isHideTut = true;
  Send::SendMsg(SendType::Phase1, Send::EmptyObjs());
}
