#pragma once
// Authored on every window template's root: layer, animations, mask, group.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/FieldVisitor.h"
#include "game/ui/UIType.h"

class WindowInfo : public engine::Component {
 public:
  WindowType windowType = WindowType::Normal;
  OpenAnimType animType = OpenAnimType::None;
  OpenAnimType closeAnimType = OpenAnimType::None;
  float animTime = 0.3f;
  bool closeOnEmpty = false;
  bool mask = false;
  engine::Vec3 defaultPos{0, 0, 0};
  engine::Vec3 openPos{0, 0, 0};
  int group = 0;
  // The child (a path below the window) the Scale animations grow and shrink, so a dialog pops
  // its panel while its backdrop stands still; empty: the whole window.
  std::string animTarget;

  void Fields(engine::FieldVisitor& v) override;
};
