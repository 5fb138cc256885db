#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/input/Input.h"
#include "engine/loop/FrameLoop.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {

constexpr const char* kSystem = "ui.events";

struct State {
  PointerEventData ev;
  bool pressActive = false;
  Vec2 last{0, 0};
  std::vector<UIElement> elements;
};

State& S() {
  static State s;
  return s;
}

struct Inherited {
  float alpha = 1;
  bool interactable = true;
  bool blocks = true;
  bool clipped = false;
  Vec4 clip{0, 0, 0, 0};
};

Vec4 ScreenBounds(RectTransform* rt) {
  Vec2 c[4];
  rt->GetWorldCorners(c);
  Vec2 lo = c[0], hi = c[0];
  for (auto& p : c) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

Vec4 Intersect(const Vec4& a, const Vec4& b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x + a.z, b.x + b.z), y1 = std::min(a.y + a.w, b.y + b.w);
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

void Walk(GameObject* go, Inherited in, std::vector<UIElement>& out) {
  if (!go->activeInHierarchy()) return;
  if (auto* rt = go->GetComponent<RectTransform>()) rt->Sync();
  if (auto* g = go->GetComponent<CanvasGroup>(); g && g->enabled()) {
    if (g->ignoreParentGroups) in = Inherited{1, true, true, in.clipped, in.clip};
    in.alpha *= g->alpha;
    in.interactable = in.interactable && g->interactable;
    in.blocks = in.blocks && g->blocksRaycasts;
  }
  std::vector<Graphic*> graphics;
  go->GetComponents(graphics);
  for (Graphic* gr : graphics)
    if (gr->enabled()) out.push_back({gr, in.alpha, in.interactable, in.blocks, in.clipped, in.clip});
  if (auto* mask = go->GetComponent<RectMask2D>(); mask && mask->enabled()) {
    if (auto* rt = go->GetComponent<RectTransform>()) {
      Vec4 b = ScreenBounds(rt);
      in.clip = in.clipped ? Intersect(in.clip, b) : b;
      in.clipped = true;
    }
  }
  for (Transform* child : go->transform()->children()) Walk(child->gameObject(), in, out);
}

bool Hits(const UIElement& e, Vec2 p) {
  if (!e.blocksRaycasts || !e.graphic->raycastTarget || !e.graphic->isActiveAndEnabled()) return false;
  if (e.clipped && !(p.x >= e.clipRect.x && p.x <= e.clipRect.x + e.clipRect.z && p.y >= e.clipRect.y &&
                     p.y <= e.clipRect.y + e.clipRect.w))
    return false;
  return e.graphic->Raycast(p);
}

GameObject* TopHit(Vec2 p) {
  auto& els = S().elements;
  for (auto it = els.rbegin(); it != els.rend(); ++it)
    if (Hits(*it, p)) return it->graphic->gameObject();
  return nullptr;
}

// Calls the handler of the first object up from `go` that has one; returns that object.
template <class I, class Fn>
GameObject* ExecuteHierarchy(GameObject* go, Fn fn) {
  GameObject* target = EventSystem::GetEventHandler<I>(go);
  if (target) fn(EventSystem::Handler<I>(target));
  return target;
}

template <class I, class Fn>
void Execute(const ObjRef<GameObject>& go, Fn fn) {
  if (!go) return;
  if (I* h = EventSystem::Handler<I>(go.get())) fn(h);
}

}  // namespace

void EventSystem::EnsureRunning() {
  if (!FrameLoop::HasSystem(kSystem)) FrameLoop::AddSystem(FrameStage::FrameStart, kSystem, [] { Process(); });
}

void EventSystem::Reset() {
  S() = State{};
  FrameLoop::RemoveSystem(kSystem);
}

float EventSystem::dragThreshold() {
  float s = std::min(Screen::width() / 1080.0f, Screen::height() / 1920.0f);
  return std::max(3.0f, 10.0f * s);
}

const std::vector<UIElement>& EventSystem::Collect() {
  auto& out = S().elements;
  out.clear();
  for (Canvas* c : Canvas::RootCanvases()) {
    c->Layout();
    Walk(c->gameObject(), Inherited{}, out);
  }
  return out;
}

bool EventSystem::GroupsAllowInteraction(const GameObject* go) {
  for (Transform* t = go->transform(); t; t = t->parent()) {
    auto* g = t->gameObject()->GetComponent<CanvasGroup>();
    if (g && g->enabled()) {
      if (!g->interactable) return false;
      if (g->ignoreParentGroups) return true;
    }
  }
  return true;
}

std::vector<GameObject*> EventSystem::RaycastAll(Vec2 p) {
  Collect();
  std::vector<GameObject*> out;
  auto& els = S().elements;
  for (auto it = els.rbegin(); it != els.rend(); ++it)
    if (Hits(*it, p)) out.push_back(it->graphic->gameObject());
  return out;
}

bool EventSystem::IsPointerOverGameObject() {
  Vec3 m = Input::mousePosition();
  return !RaycastAll({m.x, m.y}).empty();
}

void EventSystem::Process() {
  State& s = S();
  if (Canvas::RootCanvases().empty() && !s.pressActive) return;
  Collect();
  Vec3 m = Input::mousePosition();
  Vec2 pos(m.x, m.y);
  PointerEventData& ev = s.ev;

  if (Input::GetMouseButtonDown(0)) {
    ev = PointerEventData{};
    ev.position = ev.pressPosition = pos;
    GameObject* hit = TopHit(pos);
    ev.rawPointerPress = hit;
    ev.pointerCurrentRaycast = hit;
    ev.eligibleForClick = true;
    GameObject* pressed =
        ExecuteHierarchy<IPointerDownHandler>(hit, [&](IPointerDownHandler* h) { h->OnPointerDown(ev); });
    if (!pressed) pressed = GetEventHandler<IPointerClickHandler>(hit);
    ev.pointerPress = pressed;
    ev.pointerDrag = GetEventHandler<IDragHandler>(hit);
    Execute<IInitializePotentialDragHandler>(ev.pointerDrag, [&](auto* h) { h->OnInitializePotentialDrag(ev); });
    s.pressActive = true;
    s.last = pos;
  }

  if (s.pressActive) {
    ev.delta = pos - s.last;
    ev.position = pos;
    if (ev.pointerDrag && !ev.dragging && glm::length(pos - ev.pressPosition) >= dragThreshold()) {
      Execute<IBeginDragHandler>(ev.pointerDrag, [&](auto* h) { h->OnBeginDrag(ev); });
      ev.dragging = true;
      // A press that became a drag of something else is let go without a click.
      if (ev.pointerPress && ev.pointerPress != ev.pointerDrag) {
        Execute<IPointerUpHandler>(ev.pointerPress, [&](auto* h) { h->OnPointerUp(ev); });
        ev.pointerPress.reset();
      }
      ev.eligibleForClick = false;
    }
    if (ev.dragging && ev.delta != Vec2(0)) Execute<IDragHandler>(ev.pointerDrag, [&](auto* h) { h->OnDrag(ev); });
    s.last = pos;
  }

  if (s.pressActive && !Input::GetMouseButton(0)) {
    GameObject* hit = TopHit(pos);
    ev.pointerCurrentRaycast = hit;
    GameObject* clickHandler = GetEventHandler<IPointerClickHandler>(hit);
    Execute<IPointerUpHandler>(ev.pointerPress, [&](auto* h) { h->OnPointerUp(ev); });
    if (ev.eligibleForClick && ev.pointerPress && ev.pointerPress.get() == clickHandler)
      Execute<IPointerClickHandler>(ev.pointerPress, [&](auto* h) { h->OnPointerClick(ev); });
    if (ev.dragging) Execute<IEndDragHandler>(ev.pointerDrag, [&](auto* h) { h->OnEndDrag(ev); });
    ev.dragging = false;
    ev.pointerPress.reset();
    ev.pointerDrag.reset();
    s.pressActive = false;
  }
}

}  // namespace engine
