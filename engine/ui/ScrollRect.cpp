/*
 * Scrolls content by changing its anchored position, both from drag events and in LateUpdate. A
 * drag records its starting points, and OnDrag derives each position from them; LateUpdate
 * measures the drag's speed, then uses it for inertia or springs back after release. Bounds puts
 * content and viewport into the content's parent space, and Offset turns them into the correction
 * that the movement types apply in their own ways.
 */
#include "engine/ui/ScrollRect.h"

#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace engine {

TILTRUN_COMPONENT(ScrollRect);

namespace {

// Critically damped spring towards `target` (as smooth following is usually done).
float SmoothDamp(float current, float target, float& vel, float smoothTime, float dt) {
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime, x = omega * dt;
  // Polynomial approximation of e^-x, which avoids calling exp and stays bounded for long frames.
  float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float temp = (vel + omega * change) * dt;
  vel = (vel - omega * temp) * exp;
  float out = target + (change + temp) * exp;
  // The step reached or crossed the target, so it lands there and stops instead of oscillating.
  if ((target - current > 0) == (out > target)) {
    out = target;
    vel = 0;
  }
  return out;
}

// Past the edge while dragging, the content follows less and less.
float Rubber(float overStretch, float viewSize) {
  // The result grows with the stretch but stays below viewSize. A stretch of 100 in a view of 400
  // shows about 48.
  if (viewSize <= 0) return 0;
  return (1 - 1 / (std::fabs(overStretch) * 0.55f / viewSize + 1)) * viewSize * (overStretch < 0 ? -1.0f : 1.0f);
}

}  // namespace

RectTransform* ScrollRect::View() const {
  if (viewport) return viewport.get();
  return gameObject()->GetComponent<RectTransform>();
}

// Takes the minimum and maximum of the four corners, so rotated rectangles get their enclosing
// box. Returns false, leaving the outputs unset, when content, view or the content's parent is
// missing.
bool ScrollRect::Bounds(Vec4* cb, Vec4* vb) const {
  RectTransform* view = View();
  if (!content || !view) return false;
  Transform* space = content->transform()->parent();
  if (!space) return false;
  Mat4 toSpace = glm::inverse(space->localToWorldMatrix());
  auto bounds = [&](RectTransform* rt) {
    Vec2 c[4];
    rt->GetWorldCorners(c);
    Vec2 lo(1e30f), hi(-1e30f);
    for (auto& p : c) {
      Vec2 l(toSpace * Vec4(p, 0, 1));
      lo = glm::min(lo, l);
      hi = glm::max(hi, l);
    }
    return Vec4(lo, hi);
  };
  *cb = bounds(content.get());
  *vb = bounds(view);
  return true;
}

// Tests the position as if extra had already been applied, without moving anything. With a
// viewport of 0 to 400 and content at -500 to 350, the top falls short, so the vertical offset is
// +50. Disabled axes stay 0.
Vec2 ScrollRect::Offset(Vec2 extra) const {
  Vec4 c, v;
  if (!Bounds(&c, &v)) return Vec2(0);
  Vec2 off(0);
  for (int a = 0; a < 2; ++a) {
    if ((a == 0 && !horizontal) || (a == 1 && !vertical)) continue;
    float cmin = c[a] + extra[a], cmax = c[a + 2] + extra[a];
    float vmin = v[a], vmax = v[a + 2];
    if (cmax - cmin <= vmax - vmin) {
      // Shorter than the viewport: kept at the top (vertical) or the left (horizontal).
      off[a] = a == 1 ? vmax - cmax : vmin - cmin;
    } else if (cmax < vmax) {
      off[a] = vmax - cmax;
    } else if (cmin > vmin) {
      off[a] = vmin - cmin;
    }
  }
  return off;
}

void ScrollRect::MoveContent(Vec2 d) {
  if (!content || d == Vec2(0)) return;
  Vec2 p = content->anchoredPosition() + d;
  content->SetAnchoredPosition(p);
}

Vec2 ScrollRect::PointerLocal(Vec2 screen) const {
  Transform* space = content ? content->transform()->parent() : nullptr;
  if (!space) return screen;
  return Vec2(glm::inverse(space->localToWorldMatrix()) * Vec4(screen, 0, 1));
}

float ScrollRect::verticalNormalizedPosition() {
  Vec4 c, v;
  if (!Bounds(&c, &v)) return 0;
  // The height that does not fit. For content 1000 tall in a view of 400 it is 600; content
  // reaching 150 below the view's bottom gives 150 / 600 = 0.25.
  float hidden = (c.w - c.y) - (v.w - v.y);
  if (hidden <= 0) return 1;  // everything fits: at the top
  return Clamp01((v.y - c.y) / hidden);
}

void ScrollRect::SetVerticalNormalizedPosition(float n) {
  Vec4 c, v;
  if (!Bounds(&c, &v)) return;
  float hidden = (c.w - c.y) - (v.w - v.y);
  if (hidden <= 0) return;
  float wantMin = v.y - Clamp01(n) * hidden;
  MoveContent({0, wantMin - c.y});
  velocity_ = Vec2(0);
}

// Pressing on moving content stops it at once, before any drag begins.
void ScrollRect::OnInitializePotentialDrag(PointerEventData&) { velocity_ = Vec2(0); }

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  if (!isActiveAndEnabled() || !content) return;
  dragging_ = true;
  pointerStart_ = PointerLocal(e.position);
  contentStart_ = content->anchoredPosition();
  velocity_ = Vec2(0);
}

void ScrollRect::OnDrag(PointerEventData& e) {
  if (!dragging_ || !content) return;
  Vec2 delta = PointerLocal(e.position) - pointerStart_;
  // Measured from the drag's start rather than the last event, so rounding and edge corrections do
  // not build up.
  Vec2 want = contentStart_ + delta;
  if (!horizontal) want.x = content->anchoredPosition().x;
  if (!vertical) want.y = content->anchoredPosition().y;
  Vec2 move = want - content->anchoredPosition();
  Vec2 off = Offset(move);
  if (movementType == MovementType::Clamped) {
    move += off;
  } else if (movementType == MovementType::Elastic) {
    // Adding off alone would stop exactly at the edge; subtracting Rubber leaves a reduced
    // stretch. With off = -100 and a view of 400, the content rests about 48 past the edge instead
    // of 100.
    Vec4 c, v;
    if (Bounds(&c, &v))
      for (int a = 0; a < 2; ++a)
        if (off[a] != 0) move[a] = move[a] + off[a] - Rubber(off[a], v[a + 2] - v[a]);
  }
  MoveContent(move);
}

void ScrollRect::OnEndDrag(PointerEventData&) { dragging_ = false; }

void ScrollRect::LateUpdate() {
  if (!content) return;
  // Unscaled time keeps lists moving while game time is paused; scaled time is used only when no
  // unscaled time has passed.
  float dt = Time::unscaledDeltaTime() > 0 ? Time::unscaledDeltaTime() : Time::deltaTime();
  Vec2 pos = content->anchoredPosition();
  if (!dragging_ && dt > 0) {
    Vec2 off = Offset(Vec2(0));
    Vec2 p = pos;
    for (int a = 0; a < 2; ++a) {
      if ((a == 0 && !horizontal) || (a == 1 && !vertical)) continue;
      if (movementType == MovementType::Elastic && off[a] != 0) {
        float target = p[a] + off[a];
        p[a] = SmoothDamp(p[a], target, velocity_[a], elasticity, dt);
        // The spring approaches its target ever more slowly, so the last half unit is snapped to
        // end the motion.
        if (std::fabs(p[a] - target) < 0.5f) {
          p[a] = target;
          velocity_[a] = 0;
        }
      } else if (inertia) {
        // Raising the rate to dt makes the slowdown independent of frame rate: at 0.135, a speed
        // of 1000 becomes 135 after one second, however many frames that takes.
        velocity_[a] *= std::pow(decelerationRate, dt);
        if (std::fabs(velocity_[a]) < 1) velocity_[a] = 0;
        p[a] += velocity_[a] * dt;
      } else {
        velocity_[a] = 0;
      }
    }
    if (movementType == MovementType::Clamped) {
      MoveContent(p - pos);
      // Checked after the move, so an overshoot made in this frame is undone before onValueChanged
      // reports it.
      Vec2 o = Offset(Vec2(0));
      if (o != Vec2(0)) {
        MoveContent(o);
        for (int a = 0; a < 2; ++a)
          if (o[a] != 0) velocity_[a] = 0;
      }
    } else {
      MoveContent(p - pos);
    }
  }
  if (dragging_ && inertia && dt > 0) {
    Vec2 v = (content->anchoredPosition() - prevPosition_) / dt;
    // Blends towards the newest speed to smooth out uneven pointer events: a frame of 0.02 s takes
    // 20% of the difference, and from 0.1 s the new speed replaces the old.
    velocity_ = velocity_ + (v - velocity_) * std::min(1.0f, dt * 10);
  }
  Vec2 now = content->anchoredPosition();
  // Compared with the last LateUpdate, so moves made by dragging or by
  // SetVerticalNormalizedPosition are reported here too, at most once per call.
  if (now != prevPosition_) onValueChanged.Invoke(now);
  prevPosition_ = now;
}

void ScrollRect::Fields(FieldVisitor& v) {
  Behaviour::Fields(v);
  v("content", content);
  v("viewport", viewport);
  v("horizontal", horizontal);
  v("vertical", vertical);
  v("movementType", movementType);
  v("elasticity", elasticity);
  v("inertia", inertia);
  v("decelerationRate", decelerationRate);
}

}  // namespace engine
