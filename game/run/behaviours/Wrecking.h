#pragma once
// A pendulum: swings `_objRotate` between -75 and +75 degrees about z, 1.25 s each way, linear.
// The first swing direction is drawn at random.
#include "engine/core/Component.h"
#include "engine/core/FieldVisitor.h"

class Wrecking : public engine::Behaviour {
 public:
  engine::ObjRef<engine::Transform> _objRotate;
  void Start() override;
  void Fields(engine::FieldVisitor& v) override;
  // Direction of the first swing: +1 or -1.
  int firstSwing = 0;

 private:
  void Swing(float angle);
};
