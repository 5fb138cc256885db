#pragma once
// Returns its effect to the object pool `time` seconds after each switch-on.
#include "engine/core/Component.h"
#include "engine/core/FieldVisitor.h"
#include "engine/routine/Routine.h"

class EfxAutoHide : public engine::Behaviour {
 public:
  float time = 1.0f;
  void Awake() override;
  void OnEnable() override;
  void Fields(engine::FieldVisitor& v) override;

 private:
  engine::Routine Hide();
  float wait_ = 0.0f;  // the wait, made once
};
