/*
 * Turns a routed click into onClick, checking interactability at that moment.
 */
#include "engine/ui/Button.h"

#include "engine/core/ComponentRegistry.h"

namespace engine {

TILTRUN_COMPONENT(Button);

void Button::OnPointerClick(PointerEventData&) {
  if (IsInteractable()) onClick.Invoke();
}

}  // namespace engine
