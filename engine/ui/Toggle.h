#pragma once
// An on/off switch: a tap flips isOn, shows or hides `graphic` (the check mark) and tells the
// onValueChanged listeners.
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class Toggle : public Selectable, public IPointerClickHandler {
 public:
  ObjRef<Graphic> graphic;
  UIEvent<bool> onValueChanged;

  bool isOn() const { return isOn_; }
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);

  void OnPointerClick(PointerEventData& e) override;
  void OnEnable() override { ShowState(); }
  void Fields(FieldVisitor& v) override;

 private:
  void ShowState();
  bool isOn_ = true;
};

}  // namespace engine
