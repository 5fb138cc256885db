#pragma once
// Turns its own object by -5 degrees a frame about its local y axis.
#include "engine/core/Component.h"

class WheelRotate : public engine::Behaviour {
 public:
  void Update() override;
};
