#pragma once
// Swings its first child for ever: to 90 degrees in 0.3 s, to 180 in 0.8 s, and again, about
// y = 0 for a left hammer and y = 180 for a right one. Stops when the child is gone.
#include "engine/core/Component.h"
#include "engine/core/FieldVisitor.h"

class Hammer : public engine::Behaviour {
 public:
  bool isLeft = false;
  float rotateY = 0.0f;
  void Start() override;
  void Fields(engine::FieldVisitor& v) override;

 private:
  void Swing(bool down);
};
