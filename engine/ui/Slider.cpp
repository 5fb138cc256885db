/*
 * Turns pointer positions into a value and the value into anchors for the fill and handle rects.
 * Press and drag both go through FromPointer, which finds how far along the rectangle the point
 * lies and gives SetValue the matching value. SetValue clamps it, redraws and then notifies the
 * listeners.
 */
#include "engine/ui/Slider.h"

#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"

namespace engine {

TILTRUN_COMPONENT(Slider);

// The limits are ordered first, so minValue may be the larger one.
float Slider::Clamped(float v) const {
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = Clamp(v, lo, hi);
  return wholeNumbers ? std::round(v) : v;
}

float Slider::normalizedValue() const {
  // Equal limits would divide by zero below.
  if (maxValue == minValue) return 0;
  return Clamp01((value_ - minValue) / (maxValue - minValue));
}

void Slider::SetValueWithoutNotify(float v) {
  value_ = Clamped(v);
  UpdateVisuals();
}

void Slider::SetValue(float v) {
  float nv = Clamped(v);
  // Compared after clamping and rounding: with whole numbers, 3.2 and then 3.4 both give 3, and
  // listeners hear of it once.
  if (nv == value_) return;
  value_ = nv;
  UpdateVisuals();
  onValueChanged.Invoke(value_);
}

void Slider::UpdateVisuals() {
  float t = normalizedValue();
  bool vertical = direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom;
  bool reverse = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
  int axis = vertical ? 1 : 0;
  if (fillRect) {
    // Reversed directions fill from the far end: at t = 0.25 the fill spans 0.75 to 1 and the
    // handle sits at 0.75.
    fillRect->anchorMin[axis] = reverse ? 1 - t : 0;
    fillRect->anchorMax[axis] = reverse ? 1 : t;
  }
  if (handleRect) handleRect->anchorMin[axis] = handleRect->anchorMax[axis] = reverse ? 1 - t : t;
}

void Slider::FromPointer(Vec2 screen) {
  auto* rt = gameObject()->GetComponent<RectTransform>();
  if (!rt) return;
  Vec2 l = rt->ScreenToLocal(screen);
  Vec4 r = rt->rect();
  bool vertical = direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom;
  bool reverse = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
  // With a left edge at -100 and a width of 200, local x = 50 gives 0.75, or 0.25 once reversed. A
  // rectangle of no size gives 0.
  float t = vertical ? (r.w > 0 ? (l.y - r.y) / r.w : 0) : (r.z > 0 ? (l.x - r.x) / r.z : 0);
  t = Clamp01(t);
  if (reverse) t = 1 - t;
  SetValue(minValue + (maxValue - minValue) * t);
}

void Slider::OnPointerDown(PointerEventData& e) {
  Selectable::OnPointerDown(e);
  if (IsInteractable()) FromPointer(e.position);
}

void Slider::OnDrag(PointerEventData& e) {
  if (IsInteractable()) FromPointer(e.position);
}

void Slider::Fields(FieldVisitor& v) {
  Selectable::Fields(v);
  v("minValue", minValue);
  v("maxValue", maxValue);
  v("wholeNumbers", wholeNumbers);
  v("direction", direction);
  v("value", value_);
  v("fillRect", fillRect);
  v("handleRect", handleRect);
}

}  // namespace engine
