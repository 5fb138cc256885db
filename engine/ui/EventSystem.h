#pragma once
// Pointer events for the UI. Once per frame (FrameStage::FrameStart, right after the input of the
// frame is read, in windowed and headless runs alike) the pointer - mouse button 0, which a
// finger also drives - is routed to the topmost graphic under it that the pointer can hit:
//   press    OnPointerDown on the first object up the hierarchy that handles it (else the
//            press goes to the first click handler); a drag handler up the hierarchy gets
//            OnInitializePotentialDrag
//   move     past the drag threshold: OnBeginDrag, then OnDrag every frame it moves; a press
//            that turned into a drag no longer clicks
//   release  OnPointerUp to the pressed object; OnPointerClick when the release is over the
//            same click handler and no drag began; OnEndDrag when dragging
// Graphics hidden from the pointer (raycastTarget off, a CanvasGroup with blocksRaycasts off,
// clipped away by a RectMask2D) let it through to what is below.
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace engine {

class Graphic;
class Outline;

struct PointerEventData {
  Vec2 position{0, 0};
  Vec2 delta{0, 0};
  Vec2 pressPosition{0, 0};
  int button = 0;
  bool dragging = false;
  bool eligibleForClick = false;
  ObjRef<GameObject> pointerPress;     // the object that took the press
  ObjRef<GameObject> rawPointerPress;  // the object hit by the press
  ObjRef<GameObject> pointerDrag;
  ObjRef<GameObject> pointerCurrentRaycast;
};

class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& e) = 0;
};
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& e) = 0;
};
class IInitializePotentialDragHandler {
 public:
  virtual ~IInitializePotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& e) = 0;
};

// One graphic of the UI in drawing order, with what its ancestors say about it.
struct UIElement {
  Graphic* graphic = nullptr;
  float alpha = 1.0f;  // the opacity it is seen at: every group above multiplied
  bool interactable = true;
  bool blocksRaycasts = true;
  bool clipped = false;
  Vec4 clipRect{0, 0, 0, 0};
  // The outermost group above it that is partly transparent (a fading window) is drawn as one
  // layer at that group's opacity: `layer` names it (-1: none), `layerAlpha` is its opacity and
  // `alphaInLayer` the graphic's own within it.
  int layer = -1;
  float layerAlpha = 1.0f;
  float alphaInLayer = 1.0f;
  Outline* outline = nullptr;  // the outline on the graphic's object, if any
};

class EventSystem {
 public:
  // Registers the per-frame pointer routing (canvases call it when switched on).
  static void EnsureRunning();
  static void Process();
  // Graphics under a screen point that the pointer can hit, topmost first.
  static std::vector<GameObject*> RaycastAll(Vec2 screen);
  // True when the pointer is over a UI graphic that takes touches (game code ignores those taps).
  static bool IsPointerOverGameObject();
  // Movement in pixels before a press becomes a drag: 10 at the 1080 x 1920 reference, scaled.
  static float dragThreshold();
  // The UI in drawing order after laying the canvases out for the current Screen size.
  static const std::vector<UIElement>& Collect();
  // Whether Selectables on this object may react (every CanvasGroup above allows it).
  static bool GroupsAllowInteraction(const GameObject* go);
  static void Reset();

  // The first object from `go` up the hierarchy with an enabled behaviour implementing I.
  template <class I>
  static GameObject* GetEventHandler(GameObject* go) {
    for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
      if (Handler<I>(t->gameObject())) return t->gameObject();
    return nullptr;
  }
  template <class I>
  static I* Handler(GameObject* go) {
    if (!go) return nullptr;
    for (auto& c : go->components()) {
      auto* b = dynamic_cast<Behaviour*>(c.get());
      if (auto* h = dynamic_cast<I*>(c.get()); h && (!b || b->isActiveAndEnabled()) && !c->IsDestroying()) return h;
    }
    return nullptr;
  }
};

}  // namespace engine
