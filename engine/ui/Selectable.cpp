/*
 * Keeps the target graphic's tint in step with a pressed flag and the interactable test. Callbacks
 * change the flag, then ApplyTint works the colour out afresh. Derived controls use the same test
 * before they act on input.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"

namespace engine {

bool Selectable::IsInteractable() const {
  return interactable && isActiveAndEnabled() && EventSystem::GroupsAllowInteraction(gameObject());
}

void Selectable::Awake() {
  if (!targetGraphic) targetGraphic = gameObject()->GetComponent<Graphic>();
  ApplyTint();
}

void Selectable::OnPointerDown(PointerEventData&) {
  if (!IsInteractable()) return;
  pressed_ = true;
  ApplyTint();
}

void Selectable::OnPointerUp(PointerEventData&) {
  pressed_ = false;
  ApplyTint();
}

void Selectable::OnDisable() {
  pressed_ = false;
  ApplyTint();
}

// A group above can be switched without any callback here, so the tint is recomputed on each late
// update.
void Selectable::LateUpdate() { ApplyTint(); }

void Selectable::ApplyTint() {
  if (!targetGraphic) return;
  targetGraphic->tint = !IsInteractable() ? disabledColor : pressed_ ? pressedColor : normalColor;
}

void Selectable::Fields(FieldVisitor& v) {
  Behaviour::Fields(v);
  v("interactable", interactable);
  v("targetGraphic", targetGraphic);
  v("normalColor", normalColor);
  v("pressedColor", pressedColor);
  v("disabledColor", disabledColor);
}

}  // namespace engine
