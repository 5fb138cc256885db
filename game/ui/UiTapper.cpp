/*
 * Finds a point where a control can really be hit, then plays a press and a delayed release
 * through the port. Tap refuses while another tap is running; TapAt does not. The release happens
 * in Step, so without a call per frame the pointer stays down.
 */
#include "game/ui/UiTapper.h"

#include "engine/core/Transform.h"
#include "engine/render/Screen.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"

using engine::Vec2;

namespace {
// A quick tap: down for about 70 ms.
constexpr int kHoldFrames = 4;

// Walks up the parents, so a hit on a label inside a button counts as the button. A null object
// gives false.
bool IsInside(engine::GameObject* go, engine::GameObject* root) {
  for (engine::Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
    if (t->gameObject() == root) return true;
  return false;
}
}  // namespace

engine::GameObject* FindActive(engine::GameObject* root, const std::string& path) {
  if (!root || !root->activeInHierarchy()) return nullptr;
  engine::Transform* t = root->transform()->Find(path);
  return t && t->gameObject()->activeInHierarchy() ? t->gameObject() : nullptr;
}

std::optional<Vec2> TapPoint(engine::GameObject* control) {
  if (!control || !control->activeInHierarchy()) return std::nullopt;
  engine::EventSystem::Collect();  // lays the canvases out for the screen as it is now
  auto* rt = control->GetComponent<engine::RectTransform>();
  if (!rt) return std::nullopt;
  Vec2 c[4];
  rt->GetWorldCorners(c);
  // Corners 0 and 2 are opposite, so their average is the centre.
  Vec2 mid{(c[0].x + c[2].x) * 0.5f, (c[0].y + c[2].y) * 0.5f};
  if (mid.x < 0 || mid.y < 0 || mid.x >= engine::Screen::width() || mid.y >= engine::Screen::height())
    return std::nullopt;
  std::vector<engine::GameObject*> hits = engine::EventSystem::RaycastAll(mid);
  // Only the front hit matters, since that object would take the touch.
  if (hits.empty() || !IsInside(hits.front(), control)) return std::nullopt;
  return mid;
}

bool UiTapper::Tap(engine::GameObject* control) {
  if (busy()) return false;
  std::optional<Vec2> at = TapPoint(control);
  if (!at) return false;
  TapAt(*at);
  return true;
}

void UiTapper::TapAt(Vec2 point) {
  // Lifts a pointer that is still down, so the new press starts a separate touch.
  if (port_.pressed()) port_.release();
  port_.press(point);
  frames_ = kHoldFrames;
}

bool UiTapper::Step() {
  if (frames_ <= 0) return false;
  // With 4 hold frames, the fourth call releases and still returns true; the fifth returns false.
  if (--frames_ == 0) port_.release();
  return true;
}
