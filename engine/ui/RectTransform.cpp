/*
 * Computes a UI rectangle from its parent's and keeps the anchored position and the Transform's
 * local position in step. Sync compares the local position and the anchor point with those it last
 * saw to decide which side follows. Sizes are worked out on each call, recursing up to a root
 * canvas or the topmost rect; only the links to the parent rect and root canvas are cached.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Hierarchy.h"
#include "engine/ui/Canvas.h"

namespace engine {

TILTRUN_COMPONENT(RectTransform);

void RectTransform::Link() const {
  if (linkVersion_ == HierarchyVersion()) return;
  Transform* p = transform() ? transform()->parent() : nullptr;
  parentRect_ = p ? p->gameObject()->GetComponent<RectTransform>() : nullptr;
  Canvas* canvas = gameObject() ? gameObject()->GetComponent<Canvas>() : nullptr;
  rootCanvas_ = canvas && canvas->isRootCanvas() ? canvas : nullptr;
  linkVersion_ = HierarchyVersion();
}

RectTransform* RectTransform::parentRect() const {
  Link();
  return parentRect_;
}

Canvas* RectTransform::rootCanvas() const {
  Link();
  return rootCanvas_;
}

Vec2 RectTransform::size() const {
  Link();
  if (rootCanvas_) return rootCanvas_->size();
  Vec2 ps = parentRect_ ? parentRect_->size() : Vec2(0);
  // A parent 800 wide with anchors 0.25 to 0.75 and a sizeDelta of 20 gives 420; with equal
  // anchors, or no parent rect, the size is sizeDelta alone.
  return ps * (anchorMax - anchorMin) + sizeDelta;
}

Vec4 RectTransform::rect() const {
  Vec2 s = size();
  // The pivot is the local origin: width 200 with pivot 0.25 spans -50 to 150.
  return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

Vec2 RectTransform::AnchorReference() const {
  RectTransform* p = parentRect();
  if (!p) return Vec2(0);
  Vec4 pr = p->rect();
  Vec2 a = anchorMin + (anchorMax - anchorMin) * pivot;
  return Vec2(pr.x + pr.z * a.x, pr.y + pr.w * a.y);
}

void RectTransform::Sync() {
  if (rootCanvas()) return;
  Vec2 a = AnchorReference();
  Vec3 lp = transform()->localPosition();
  Vec2 local(lp.x, lp.y);
  // The order settles conflicts: a position not yet applied wins over the Transform, and a moved
  // Transform wins over a moved anchor point, being read back against the new anchor.
  if (!synced_) {
    transform()->SetLocalPosition({a.x + anchoredPosition_.x, a.y + anchoredPosition_.y, lp.z});
  } else if (local != lastLocal_) {
    anchoredPosition_ = local - a;  // moved through its Transform
  } else if (a != lastAnchor_) {
    transform()->SetLocalPosition({a.x + anchoredPosition_.x, a.y + anchoredPosition_.y, lp.z});
  }
  Vec3 now = transform()->localPosition();
  lastLocal_ = {now.x, now.y};
  lastAnchor_ = a;
  synced_ = true;
}

Vec2 RectTransform::anchoredPosition() {
  Sync();
  return anchoredPosition_;
}

void RectTransform::SetAnchoredPosition(Vec2 p) {
  Sync();
  anchoredPosition_ = p;
  // Forces the first branch of Sync; with neither the Transform nor the anchor changed, the new
  // position would otherwise not be applied.
  synced_ = false;
  Sync();
}

void RectTransform::Stretch() {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  sizeDelta = {0, 0};
  SetAnchoredPosition({0, 0});
}

void RectTransform::GetWorldCorners(Vec2 out[4]) const {
  Vec4 r = rect();
  const Mat4& m = transform()->localToWorldMatrix();
  Vec2 c[4] = {{r.x, r.y}, {r.x + r.z, r.y}, {r.x + r.z, r.y + r.w}, {r.x, r.y + r.w}};
  for (int i = 0; i < 4; ++i) out[i] = Vec2(m * Vec4(c[i], 0, 1));
}

Vec2 RectTransform::ScreenToLocal(Vec2 screen) const {
  Mat4 inv = glm::inverse(transform()->localToWorldMatrix());
  return Vec2(inv * Vec4(screen, 0, 1));
}

bool RectTransform::Contains(Vec2 screen) const {
  // Testing in local space keeps the comparison a plain box test even when the object is rotated
  // or scaled.
  Vec2 l = ScreenToLocal(screen);
  Vec4 r = rect();
  return l.x >= r.x && l.x <= r.x + r.z && l.y >= r.y && l.y <= r.y + r.w;
}

void RectTransform::Fields(FieldVisitor& v) {
  // Bring the anchored position up to date before it is read (copies), and apply what is
  // written (templates, copies) at the next sync.
  if (synced_ && gameObject()) Sync();
  Component::Fields(v);
  v("anchorMin", anchorMin);
  v("anchorMax", anchorMax);
  v("anchoredPosition", anchoredPosition_);
  v("sizeDelta", sizeDelta);
  v("pivot", pivot);
  synced_ = false;
}

}  // namespace engine
