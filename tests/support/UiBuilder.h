#pragma once
// Small helpers to build UI trees in tests. Screen 540 x 960 means a canvas scale of 0.5: one
// reference unit is half a pixel, and the canvas centre is pixel (270, 480).
#include <string>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace testsupport {

inline engine::GameObject* UiCanvas(int sortingOrder = 0, const std::string& name = "Canvas") {
  auto* go = engine::GameObject::Create(name);
  go->AddComponent<engine::RectTransform>();
  go->AddComponent<engine::Canvas>()->sortingOrder = sortingOrder;
  return go;
}

// A rectangle anchored at its parent's centre (or stretched over it).
inline engine::GameObject* UiRect(engine::GameObject* parent, const std::string& name, engine::Vec2 pos,
                                  engine::Vec2 size, bool stretch = false) {
  auto* go = engine::GameObject::Create(name);
  go->transform()->SetParent(parent->transform(), false);
  auto* rt = go->AddComponent<engine::RectTransform>();
  if (stretch) {
    rt->Stretch();
  } else {
    rt->sizeDelta = size;
    rt->SetAnchoredPosition(pos);
  }
  return go;
}

}  // namespace testsupport
