#pragma once
// A value between minValue and maxValue, set by pressing or dragging along the slider's
// rectangle. The fill rect's anchors grow with the value and the handle rect sits at it.
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace engine {

enum class SliderDirection { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

class Slider : public Selectable, public IInitializePotentialDragHandler, public IDragHandler {
 public:
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  SliderDirection direction = SliderDirection::LeftToRight;
  ObjRef<RectTransform> fillRect;
  ObjRef<RectTransform> handleRect;
  UIEvent<float> onValueChanged;

  float value() const { return value_; }
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  float normalizedValue() const;

  void OnPointerDown(PointerEventData& e) override;
  void OnInitializePotentialDrag(PointerEventData&) override {}
  void OnDrag(PointerEventData& e) override;
  void OnEnable() override { UpdateVisuals(); }
  void Fields(FieldVisitor& v) override;

 private:
  void FromPointer(Vec2 screen);
  float Clamped(float v) const;
  void UpdateVisuals();
  float value_ = 0;
};

}  // namespace engine
