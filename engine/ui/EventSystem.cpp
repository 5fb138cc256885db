/*
 * Flattens the active UI into a list in drawing order and routes mouse button 0 through it as
 * press, drag and release calls. Process runs Collect first, which lays the canvases out, rebuilds
 * the node plan when the hierarchy version or the canvas list differs, and writes one element per
 * graphic that is enabled and not wholly clipped away. Hit tests read that list from its back, so
 * the graphic drawn last wins. The list, the plan and the current press share one State behind
 * S(), which Reset replaces.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/core/Hierarchy.h"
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

// What a node hands down to its children. The opacity a graphic is seen at is alpha * layerAlpha;
// with no layer open, layerAlpha stays 1.
struct Inherited {
  float alpha = 1;  // within the layer, when there is one
  bool interactable = true;
  bool blocks = true;
  bool clipped = false;
  Vec4 clip{0, 0, 0, 0};
  int layer = -1;
  float layerAlpha = 1;
};

// The active UI in drawing order, found by one walk of the tree and kept while the tree keeps
// its shape; each frame only goes down this list.
struct Node {
  RectTransform* rt = nullptr;
  CanvasGroup* group = nullptr;
  RectMask2D* mask = nullptr;
  Outline* outline = nullptr;
  int parent = -1;  // -1: a root canvas
  // Range in State::graphics. It is contiguous because AddToPlan reads an object's components
  // before it goes down to the children.
  uint32_t firstGraphic = 0, graphicCount = 0;
};

struct State {
  PointerEventData ev;
  bool pressActive = false;
  Vec2 last{0, 0};
  std::vector<UIElement> elements;
  uint64_t planVersion = 0;
  std::vector<Canvas*> planCanvases;
  std::vector<Node> nodes;
  std::vector<Graphic*> graphics;
  // Parallel to nodes: entry i is what node i passes down, refilled by each Collect.
  std::vector<Inherited> inherited;
};

State& S() {
  static State s;
  return s;
}

// Axis-aligned box as x, y, width, height. A turned rectangle gets the box around its corners: a
// 10 x 10 square at 45 degrees gives about 14.1 x 14.1.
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

// Rectangles that do not meet give size 0, not a negative one: x 0..100 with x 150..200 gives x
// 150, width max(0, 100 - 150) = 0.
Vec4 Intersect(const Vec4& a, const Vec4& b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x + a.z, b.x + b.z), y1 = std::min(a.y + a.w, b.y + b.w);
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// Touching edges count as overlap.
bool Overlap(const Vec4& a, const Vec4& b) {
  return a.x <= b.x + b.z && b.x <= a.x + a.z && a.y <= b.y + b.w && b.y <= a.y + a.w;
}

// An inactive object drops its whole subtree. A node is pushed before its children, so a parent's
// index is always the lower one; Collect relies on that.
void AddToPlan(State& s, GameObject* go, int parent) {
  if (!go->activeInHierarchy()) return;
  Node n;
  n.parent = parent;
  n.firstGraphic = static_cast<uint32_t>(s.graphics.size());
  for (auto& c : go->components()) {
    Component* comp = c.get();
    if (comp->IsDestroying()) continue;
    if (auto* g = dynamic_cast<Graphic*>(comp)) {
      s.graphics.push_back(g);
    } else if (auto* rt = dynamic_cast<RectTransform*>(comp)) {
      if (!n.rt) n.rt = rt;
    } else if (auto* cg = dynamic_cast<CanvasGroup*>(comp)) {
      if (!n.group) n.group = cg;
    } else if (auto* m = dynamic_cast<RectMask2D*>(comp)) {
      if (!n.mask) n.mask = m;
    } else if (auto* o = dynamic_cast<Outline*>(comp)) {
      if (!n.outline) n.outline = o;
    }
  }
  n.graphicCount = static_cast<uint32_t>(s.graphics.size()) - n.firstGraphic;
  int self = static_cast<int>(s.nodes.size());
  s.nodes.push_back(n);
  for (Transform* child : go->transform()->children()) AddToPlan(s, child->gameObject(), self);
}

// Disabled groups, masks and graphics are planned too. Collect tests their enabled flags on every
// pass, so the plan does not depend on them.
void MakePlan(State& s, const std::vector<Canvas*>& canvases) {
  s.nodes.clear();
  s.graphics.clear();
  for (Canvas* c : canvases) AddToPlan(s, c->gameObject(), -1);
  s.planCanvases = canvases;
  s.planVersion = HierarchyVersion();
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
  // With a null `go` the target is null and fn is not called.
  GameObject* target = EventSystem::GetEventHandler<I>(go);
  if (target) fn(EventSystem::Handler<I>(target));
  return target;
}

// Calls the handler on this object alone, without climbing. An empty reference or an object
// lacking the interface is skipped, so a drag target need not implement every drag interface.
template <class I, class Fn>
void Execute(const ObjRef<GameObject>& go, Fn fn) {
  if (!go) return;
  if (I* h = EventSystem::Handler<I>(go.get())) fn(h);
}

}  // namespace

void EventSystem::EnsureRunning() {
  if (!FrameLoop::HasSystem(kSystem)) FrameLoop::AddSystem(FrameStage::FrameStart, kSystem, [] { Process(); });
}

// A press in progress is forgotten without OnPointerUp or OnEndDrag.
void EventSystem::Reset() {
  S() = State{};
  FrameLoop::RemoveSystem(kSystem);
}

// The smaller ratio counts: 540 x 960 gives 0.5 and so 5 pixels. The floor of 3 takes over below a
// ratio of 0.3.
float EventSystem::dragThreshold() {
  float s = std::min(Screen::width() / 1080.0f, Screen::height() / 1920.0f);
  return std::max(3.0f, 10.0f * s);
}

// Each node takes what its parent passes down (opacity, input switches, clipping), adds its own
// group, shows its graphics, then clips what is below it to its mask. A graphic wholly outside
// the clipping is left out: neither drawn nor hit.
const std::vector<UIElement>& EventSystem::Collect() {
  State& s = S();
  auto& out = s.elements;
  out.clear();
  std::vector<Canvas*> canvases = Canvas::RootCanvases();
  // Layout comes before the walk because the clip boxes below are read from world corners.
  for (Canvas* c : canvases) c->Layout();
  if (s.planVersion != HierarchyVersion() || canvases != s.planCanvases) MakePlan(s, canvases);
  s.inherited.resize(s.nodes.size());
  for (size_t i = 0; i < s.nodes.size(); ++i) {
    const Node& n = s.nodes[i];
    // Already filled in this pass, since the parent's index is lower.
    Inherited in = n.parent >= 0 ? s.inherited[static_cast<size_t>(n.parent)] : Inherited{};
    if (n.rt) n.rt->Sync();
    if (n.group && n.group->enabled()) {
      // Opacity, switches and the open layer are dropped, but clipping stays: it comes from masks,
      // not groups.
      if (n.group->ignoreParentGroups) in = Inherited{1, true, true, in.clipped, in.clip};
      // Only the first partly transparent group opens a layer; deeper ones multiply inside it. Two
      // nested groups at 0.5 give layerAlpha 0.5 and alpha 0.5, so the graphic is seen at 0.25.
      if (in.layer < 0 && n.group->alpha < 1) {
        in.layer = static_cast<int>(i);
        in.layerAlpha = in.alpha * n.group->alpha;
        in.alpha = 1;
      } else {
        in.alpha *= n.group->alpha;
      }
      in.interactable = in.interactable && n.group->interactable;
      in.blocks = in.blocks && n.group->blocksRaycasts;
    }
    for (uint32_t k = 0; k < n.graphicCount; ++k) {
      Graphic* gr = s.graphics[n.firstGraphic + k];
      if (!gr->enabled()) continue;
      if (in.clipped) {
        Vec4 b;
        // A graphic that reports no bounds is kept.
        if (gr->ScreenBounds(&b) && !Overlap(b, in.clip)) continue;
      }
      UIElement e{gr, in.alpha * in.layerAlpha, in.interactable, in.blocks, in.clipped, in.clip};
      e.layer = in.layer;
      e.layerAlpha = in.layerAlpha;
      e.alphaInLayer = in.alpha;
      e.outline = n.outline;
      out.push_back(e);
    }
    // Done after this node's own graphics are listed, so its mask clips only descendants. Nested
    // masks intersect and can only shrink the area.
    if (n.mask && n.mask->enabled() && n.rt) {
      Vec4 b = ScreenBounds(n.rt);
      in.clip = in.clipped ? Intersect(in.clip, b) : b;
      in.clipped = true;
    }
    s.inherited[i] = in;
  }
  return out;
}

// Walks the live hierarchy, starting at `go` itself, so it needs no Collect. A group's own switch
// is tested before ignoreParentGroups: one that is off blocks even if it ignores its parents.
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

// Refills the shared element list, the same one that Collect returns by reference.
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

// Press, move and release are handled in that order within one call, so a press and release
// reported in the same frame still give down, up and click.
void EventSystem::Process() {
  State& s = S();
  // An active press keeps this running without any canvas, so its release is still handled.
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
    // No OnPointerDown is sent here, but the object can still get OnPointerUp and the click.
    if (!pressed) pressed = GetEventHandler<IPointerClickHandler>(hit);
    ev.pointerPress = pressed;
    ev.pointerDrag = GetEventHandler<IDragHandler>(hit);
    Execute<IInitializePotentialDragHandler>(ev.pointerDrag, [&](auto* h) { h->OnInitializePotentialDrag(ev); });
    s.pressActive = true;
    // Makes the delta zero in the press frame.
    s.last = pos;
  }

  if (s.pressActive) {
    ev.delta = pos - s.last;
    ev.position = pos;
    // Without a drag handler no drag starts, and the press stays eligible for a click however far
    // it moves.
    if (ev.pointerDrag && !ev.dragging && glm::length(pos - ev.pressPosition) >= dragThreshold()) {
      // The handler still sees ev.dragging false; OnDrag can follow in the same frame.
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
    // Looked up before OnPointerUp can change the hierarchy. Pressing a button's label and
    // releasing on its background still clicks when both resolve to the same handler.
    GameObject* clickHandler = GetEventHandler<IPointerClickHandler>(hit);
    Execute<IPointerUpHandler>(ev.pointerPress, [&](auto* h) { h->OnPointerUp(ev); });
    if (ev.eligibleForClick && ev.pointerPress && ev.pointerPress.get() == clickHandler)
      Execute<IPointerClickHandler>(ev.pointerPress, [&](auto* h) { h->OnPointerClick(ev); });
    // Sent last, while ev.dragging and pointerDrag are still set.
    if (ev.dragging) Execute<IEndDragHandler>(ev.pointerDrag, [&](auto* h) { h->OnEndDrag(ev); });
    ev.dragging = false;
    ev.pointerPress.reset();
    ev.pointerDrag.reset();
    s.pressActive = false;
  }
}

}  // namespace engine
