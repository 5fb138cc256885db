/*
 * Gives drawable UI components a default hit test and default screen bounds, both worked out from
 * the RectTransform on the same object. That lookup is cached, a null result included, until the
 * hierarchy's version changes.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Hierarchy.h"
#include "engine/ui/RectTransform.h"

namespace engine {

TILTRUN_COMPONENT(Outline);

RectTransform* Graphic::rectTransform() const {
  if (rectVersion_ != HierarchyVersion()) {
    rect_ = gameObject() ? gameObject()->GetComponent<RectTransform>() : nullptr;
    rectVersion_ = HierarchyVersion();
  }
  return rect_;
}

bool Graphic::Raycast(Vec2 screen) const {
  RectTransform* rt = rectTransform();
  return rt && rt->Contains(screen);
}

bool Graphic::ScreenBounds(Vec4* out) {
  RectTransform* rt = rectTransform();
  if (!rt) return false;
  Vec2 c[4];
  rt->GetWorldCorners(c);
  // The rectangle may be rotated, so the box is taken over all four corners: a 100 x 100 square
  // turned by 45 degrees reports about 141 x 141.
  Vec2 lo = glm::min(glm::min(c[0], c[1]), glm::min(c[2], c[3]));
  Vec2 hi = glm::max(glm::max(c[0], c[1]), glm::max(c[2], c[3]));
  *out = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
  return true;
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
