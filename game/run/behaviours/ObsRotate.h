#pragma once
// Spins `objRotate` by 1 degree a frame about its local y axis.
#include "engine/core/Component.h"
#include "engine/core/FieldVisitor.h"

class ObsRotate : public engine::Behaviour {
 public:
  engine::ObjRef<engine::Transform> objRotate;
  void Update() override;
  void Fields(engine::FieldVisitor& v) override;
};
