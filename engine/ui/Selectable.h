#pragma once
// Base of the controls: an interactable switch and a colour tint of the target graphic for the
// normal, pressed and disabled states. A control reacts only when it is interactable and every
// CanvasGroup above it allows interaction.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

namespace engine {

class CanvasGroup;

class Selectable : public Behaviour, public IPointerDownHandler, public IPointerUpHandler {
 public:
  unsigned UpdatePhases() const override { return kUsesLateUpdate; }
  bool interactable = true;
  ObjRef<Graphic> targetGraphic;  // defaults to the graphic on the same object
  Color normalColor{1, 1, 1, 1};
  Color pressedColor{0.784f, 0.784f, 0.784f, 1};
  Color disabledColor{0.784f, 0.784f, 0.784f, 0.5f};

  bool IsInteractable() const;
  bool isPressed() const { return pressed_; }

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void Awake() override;
  void OnDisable() override;
  void LateUpdate() override;
  void Fields(FieldVisitor& v) override;

 protected:
  void ApplyTint();
  bool pressed_ = false;

 private:
  // The groups above, nearest first, as found when the tree last changed shape.
  mutable std::vector<CanvasGroup*> groups_;
  mutable uint64_t groupsVersion_ = 0;
};

}  // namespace engine
