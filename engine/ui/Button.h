#pragma once
// A control that calls its onClick listeners when tapped (pressed and released over it without
// dragging) while it is interactable.
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class Button : public Selectable, public IPointerClickHandler {
 public:
  UIEvent<> onClick;
  void OnPointerClick(PointerEventData& e) override;
};

}  // namespace engine
