#pragma once
// The menu camera: an orthographic view drawn over the windows in which world units are screen
// pixels (origin bottom left, as under a canvas), so the 3D menu character can stand on a UI
// marker's world position. Follows the screen size every frame.
#include "engine/core/Component.h"

class UIMenuCamera : public engine::Behaviour {
 public:
  // GameObject::layer of the menu character; the scene cameras leave it out of their mask.
  static constexpr int kCharacterLayer = 8;

  unsigned UpdatePhases() const override { return kUsesLateUpdate; }
  void Awake() override;
  void LateUpdate() override;
};
