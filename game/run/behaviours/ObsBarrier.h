#pragma once
// Slides its barrier part sideways to x = 0.3 when started, keeping its height and depth.
#include "engine/core/Component.h"
#include "engine/core/FieldVisitor.h"

class ObsBarrier : public engine::Behaviour {
 public:
  engine::ObjRef<engine::Transform> obs;
  void Start() override;
  void Fields(engine::FieldVisitor& v) override;
};
