#pragma once
// Dresses the run's car in the chosen skin (SkinCtrl): of the body's models (children named
// "Sedan", "Coupe", "Van") only the skin's shows, and its parts painted "car_paint" take the
// skin's paint. The car's hit box is the same whatever it wears.
#include "engine/core/Component.h"
#include "engine/core/FieldVisitor.h"

class CarSkin : public engine::Behaviour {
 public:
  engine::ObjRef<engine::Transform> body;

  unsigned UpdatePhases() const override { return 0; }
  void Start() override;
  void Fields(engine::FieldVisitor& v) override;
  // Shows the skin of that id now (the chosen one at Start).
  void Wear(const std::string& id);
};
