/*
 * Publishes the first finger's movement through the static delta, which OnUpdate recomputes in
 * game and Init zeroes on the Phase1 message.
 */
#include "game/flow/ControlCtrl.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/input/Input.h"
#include "game/base/GamePhase.h"

TILTRUN_COMPONENT(ControlCtrl);

void ControlCtrl::Awake() {
  if (!CheckInstance()) return;
  // Only the first finger is ever reported, for the whole game.
  engine::Input::SetMultiTouchEnabled(false);
  Send::RegisterMsg(SendType::Phase1, {this, &ControlCtrl::Init});
  // Stays false when CheckInstance fails, so OnDestroy then skips the unregistering.
  registered_ = true;
}

void ControlCtrl::OnDestroy() {
  if (registered_) Send::UnregisterMsg(SendType::Phase1, {this, &ControlCtrl::Init});
}

void ControlCtrl::Init(const ObjArray&) {
  delta = {0, 0};
  isDown = false;
  isFirstTouch = true;
  lastPosition = {0, 0, 0};
}

void ControlCtrl::OnUpdate() {
  if (CurrentPhase::IsNotInGame()) return;
  // Cleared first, so a resting or lifted finger gives zero rather than the previous step's
  // movement.
  delta = {0, 0};
  if (engine::Input::touchCount() > 0) {
    engine::Touch t = engine::Input::GetTouch(0);
    if (t.phase == engine::TouchPhase::Moved) delta = t.deltaPosition;
  }
}
