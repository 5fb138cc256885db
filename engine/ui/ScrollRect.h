#pragma once
// A scrolling list: dragging moves `content` inside `viewport` (its own rect unless set); on
// release it keeps moving with the drag's speed and slows down (inertia), and it is held inside
// the viewport: Clamped stops at the ends, Elastic lets it stretch past them while dragging and
// springs back. Taps on items inside still click them: only a move past the drag threshold
// scrolls.
#include "engine/core/Component.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIEvent.h"

namespace engine {

enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };

class ScrollRect : public Behaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
 public:
  unsigned UpdatePhases() const override { return kUsesLateUpdate; }
  ObjRef<RectTransform> content;
  ObjRef<RectTransform> viewport;
  bool horizontal = false;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  float elasticity = 0.1f;
  bool inertia = true;
  float decelerationRate = 0.135f;  // speed left after one second
  UIEvent<Vec2> onValueChanged;

  Vec2 velocity() const { return velocity_; }
  void StopMovement() { velocity_ = Vec2(0); }
  // 1 at the top, 0 at the bottom.
  float verticalNormalizedPosition();
  void SetVerticalNormalizedPosition(float v);

  void OnInitializePotentialDrag(PointerEventData& e) override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;
  void LateUpdate() override;
  void Fields(FieldVisitor& v) override;

 private:
  RectTransform* View() const;
  // Content and viewport bounds in the content's parent space: min.x, min.y, max.x, max.y.
  bool Bounds(Vec4* contentB, Vec4* viewB) const;
  // How far the content must move to be back inside the viewport.
  Vec2 Offset(Vec2 extraMove) const;
  void MoveContent(Vec2 delta);
  Vec2 PointerLocal(Vec2 screen) const;

  bool dragging_ = false;
  Vec2 velocity_{0, 0};
  Vec2 pointerStart_{0, 0};
  Vec2 contentStart_{0, 0};
  Vec2 prevPosition_{0, 0};
};

}  // namespace engine
