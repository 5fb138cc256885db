/*
 * Supplies the default hit test for graphics and the serialised fields of Graphic and Outline.
 * Raycast defers to the object's RectTransform and misses when there is none. The tint is left out
 * of Fields, so it is not visited.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace engine {

TILTRUN_COMPONENT(Outline);

RectTransform* Graphic::rectTransform() const { return gameObject()->GetComponent<RectTransform>(); }

bool Graphic::Raycast(Vec2 screen) const {
  RectTransform* rt = rectTransform();
  return rt && rt->Contains(screen);
}

void Graphic::Fields(FieldVisitor& v) {
  Behaviour::Fields(v);
  v("color", color);
  v("raycastTarget", raycastTarget);
}

void Outline::Fields(FieldVisitor& v) {
  Behaviour::Fields(v);
  v("effectColor", effectColor);
  v("effectDistance", effectDistance);
}

}  // namespace engine
