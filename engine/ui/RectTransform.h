#pragma once
// The rectangle of a UI object inside its parent's rectangle:
//   size     = parent size * (anchorMax - anchorMin) + sizeDelta
//   position = the anchor point (anchors and pivot mixed over the parent rect) + anchoredPosition
// The object's Transform holds the result as its local position, so position, scale and rotation
// tweens on UI objects just work; anchoredPosition reads it back. Under a Canvas, world space is
// screen pixels (origin bottom left), so transform()->position() of a UI object is where it is on
// screen.
//
// When the parent's rectangle changes (the window is resized), the anchored position is kept and
// the local position follows; when someone moves the Transform, the anchored position follows.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Canvas;

class RectTransform : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 sizeDelta{100, 100};
  Vec2 pivot{0.5f, 0.5f};

  Vec2 anchoredPosition();
  void SetAnchoredPosition(Vec2 p);
  // Fills the parent: anchors 0..1, no size delta, no offset.
  void Stretch();
  // Size in local units and the rectangle relative to the pivot: x, y (bottom left), width, height.
  Vec2 size() const;
  Vec4 rect() const;
  // The four corners in screen pixels, counter-clockwise from bottom left.
  void GetWorldCorners(Vec2 out[4]) const;
  // Screen point to this rect's local space (relative to the pivot).
  Vec2 ScreenToLocal(Vec2 screen) const;
  bool Contains(Vec2 screen) const;
  RectTransform* parentRect() const;
  // The canvas on this object when it is the root of a UI tree (its rect is the screen's).
  Canvas* rootCanvas() const;

  // Puts the Transform where the anchored position says (or reads it back; see above).
  void Sync();
  void Fields(FieldVisitor& v) override;

 private:
  Vec2 AnchorReference() const;
  // Looks the parent rect and the root canvas up again when the tree has changed since.
  void Link() const;
  mutable RectTransform* parentRect_ = nullptr;
  mutable Canvas* rootCanvas_ = nullptr;
  mutable uint64_t linkVersion_ = 0;
  Vec2 anchoredPosition_{0, 0};
  Vec2 lastLocal_{0, 0};
  Vec2 lastAnchor_{0, 0};
  bool synced_ = false;
};

}  // namespace engine
