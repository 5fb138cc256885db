#pragma once
// Scene-wide look: linear distance fog that the game switches on and off, and the ambient light.
// A scene sets its own values with a SceneRenderSettings component; the game flips `fog`.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

enum class FogMode { Linear = 1 };

struct RenderSettings {
  static inline bool fog = false;
  static inline FogMode fogMode = FogMode::Linear;
  static inline Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
  static inline float fogStartDistance = 0.0f;
  static inline float fogEndDistance = 300.0f;
  static inline Color ambientLight{0.35f, 0.35f, 0.4f, 1.0f};

  // Fog factor at a distance from the eye: 1 is clear, 0 fully fogged.
  static float FogFactor(float distance);
  static void Reset();
};

// Applies its values to RenderSettings when its object is created or switched on.
class SceneRenderSettings : public Behaviour {
 public:
  unsigned UpdatePhases() const override { return 0; }
  bool fog = true;
  Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
  float fogStartDistance = 0.0f;
  float fogEndDistance = 300.0f;
  Color ambientLight{0.35f, 0.35f, 0.4f, 1.0f};

  void Apply() const;
  void OnEnable() override { Apply(); }
  void Fields(FieldVisitor& v) override;
};

}  // namespace engine
