/*
 * Keeps the list of enabled canvases and fits the root ones to the screen. OnEnable fills the list
 * and starts the pointer routing, RootCanvases filters and sorts it, and Layout has to run again
 * after a change of screen size before corners are read.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/render/Screen.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"

namespace engine {

TILTRUN_COMPONENT(Canvas);

namespace {
std::vector<Canvas*>& List() {
  static std::vector<Canvas*> list;
  return list;
}
// Grows with every enable, so switching a canvas off and on puts it above others of the same
// sortingOrder.
uint64_t gEnableCounter = 0;
}  // namespace

float Canvas::scaleFactor() const {
  float w = static_cast<float>(Screen::width()) / std::max(1.0f, referenceResolution.x);
  float h = static_cast<float>(Screen::height()) / std::max(1.0f, referenceResolution.y);
  if (expand) return std::min(w, h);
  float m = Clamp01(matchWidthOrHeight);
  // Mixing logarithms gives the geometric mean: w = 1, h = 4, m = 0.5 gives 2, not 2.5.
  return std::pow(2.0f, std::log2(w) * (1 - m) + std::log2(h) * m);
}

Vec2 Canvas::size() const {
  float s = scaleFactor();
  return {Screen::width() / s, Screen::height() / s};
}

bool Canvas::isRootCanvas() const {
  for (Transform* p = transform()->parent(); p; p = p->parent())
    if (p->gameObject()->GetComponent<Canvas>()) return false;
  return true;
}

void Canvas::Layout() {
  if (!isRootCanvas()) return;
  float s = scaleFactor();
  // World space under a canvas is screen pixels, whatever holds the canvas.
  transform()->SetPosition({Screen::width() * 0.5f, Screen::height() * 0.5f, 0});
  transform()->SetRotation(Quat(1, 0, 0, 0));
  transform()->SetLocalScale({s, s, 1});
  if (auto* rt = gameObject()->GetComponent<RectTransform>()) {
    rt->pivot = {0.5f, 0.5f};
    // In reference units, since the transform carries the scale: at the default reference a 2160 x
    // 4800 screen has s = min(2, 2.5) = 2 and size 1080 x 2400.
    rt->sizeDelta = size();
  }
}

std::vector<Canvas*> Canvas::RootCanvases() {
  std::vector<Canvas*> out;
  for (Canvas* c : List())
    if (c->isRootCanvas()) out.push_back(c);
  std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) {
    return a->sortingOrder != b->sortingOrder ? a->sortingOrder < b->sortingOrder : a->enableOrder_ < b->enableOrder_;
  });
  return out;
}

void Canvas::OnEnable() {
  if (!gameObject()->GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
  enableOrder_ = ++gEnableCounter;
  List().push_back(this);
  EventSystem::EnsureRunning();
}

void Canvas::OnDisable() { std::erase(List(), this); }

void Canvas::Fields(FieldVisitor& v) {
  Behaviour::Fields(v);
  v("sortingOrder", sortingOrder);
  v("referenceResolution", referenceResolution);
  v("matchWidthOrHeight", matchWidthOrHeight);
  v("expand", expand);
}

}  // namespace engine
