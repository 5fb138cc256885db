/*
 * Tints a target graphic as disabled, pressed or normal. Pointer events and OnDisable update
 * pressed_, and ApplyTint picks the colour; LateUpdate repeats it, so a change to interactable or
 * to a CanvasGroup above shows without any notification.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Hierarchy.h"
#include "engine/ui/CanvasGroup.h"

namespace engine {

bool Selectable::IsInteractable() const {
  if (!interactable || !isActiveAndEnabled()) return false;
  if (groupsVersion_ != HierarchyVersion()) {
    groups_.clear();
    // Collected nearest first, starting with this object; the loop below relies on that order, as
    // ignoreParentGroups ends the search before groups higher up are asked.
    for (Transform* t = transform(); t; t = t->parent())
      if (auto* g = t->gameObject()->GetComponent<CanvasGroup>()) groups_.push_back(g);
    groupsVersion_ = HierarchyVersion();
  }
  // As EventSystem::GroupsAllowInteraction, over the groups found.
  for (CanvasGroup* g : groups_) {
    if (!g->enabled()) continue;
    if (!g->interactable) return false;
    if (g->ignoreParentGroups) return true;
  }
  return true;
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

// Unlike the press, the release is not gated by IsInteractable, so pressed_ clears even if the
// control was disabled meanwhile.
void Selectable::OnPointerUp(PointerEventData&) {
  pressed_ = false;
  ApplyTint();
}

void Selectable::OnDisable() {
  pressed_ = false;
  ApplyTint();
}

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
