#pragma once
// A directional light: parallel rays along the object's forward (+Z) axis. The renderer uses the
// brightest enabled one (`Light::main()`), plus the ambient colour of RenderSettings.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

enum class LightType { Directional = 0 };

class Light : public Behaviour {
 public:
  unsigned UpdatePhases() const override { return 0; }
  LightType type = LightType::Directional;
  Color color{1, 0.96f, 0.9f, 1};
  float intensity = 1.0f;

  Vec3 direction() const;  // world direction the light travels
  static Light* main();

  void OnEnable() override;
  void OnDisable() override;
  void Fields(FieldVisitor& v) override;
};

}  // namespace engine
