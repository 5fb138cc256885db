/*
 * Carries a window's settings as serialised fields; WindowMgr reads the type when it parents a new
 * window and the group when it opens one.
 */
#pragma once
// Authored on every window template's root: layer, animations, mask, group.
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
  // 0 means no group, so opening closes nothing else.
  int group = 0;

  void Fields(engine::FieldVisitor& v) override;
};
