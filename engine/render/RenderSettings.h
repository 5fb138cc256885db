#pragma once
// Scene-wide look: linear distance fog that the game switches on and off, the ambient light, and
// a procedural sky. A scene sets its own values with a SceneRenderSettings component; the game
// flips `fog` and may repaint the sky.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace engine {

enum class FogMode { Linear = 1 };

// A band of silhouettes standing on the horizon, drawn as part of the sky: far hills, a city
// skyline, mountain peaks or flat-topped mesas, all around the viewer.
enum class HorizonShape { Hills = 0, Skyline = 1, Peaks = 2, Mesas = 3 };

struct HorizonLayer {
  bool enabled = false;
  HorizonShape shape = HorizonShape::Hills;
  Color color{0.3f, 0.3f, 0.35f, 1.0f};  // alpha: how much of it shows through the haze
  float height = 3.0f;                   // degrees above the horizon at the lowest
  float relief = 4.0f;                   // degrees from the lowest to the highest point
  float frequency = 9.0f;                // bumps (or buildings) per turn
  float seed = 0.0f;
  Color lights{0, 0, 0, 0};  // lit windows of a skyline (alpha: how many)
};

// Drawn wherever nothing else is, behind everything (the camera's clear colour is then never
// seen): a gradient from the horizon up to the zenith, stars, a sun or a moon with a glow, and up
// to two horizon layers, the far one first. `pulse` (0..1, set by the game each frame) brightens
// the glow and the skyline's windows; everything else is painted once (SkyPanorama.h).
struct Sky {
  bool enabled = false;
  Color zenith{0.25f, 0.35f, 0.6f, 1.0f};
  Color horizon{0.8f, 0.7f, 0.65f, 1.0f};
  float stars = 0.0f;                   // 0 none .. 1 a clear night
  Vec3 sunDirection{0.0f, 0.3f, 1.0f};  // towards the sun
  Color sunColor{1.0f, 0.95f, 0.8f, 1.0f};
  float sunSize = 3.0f;   // radius, degrees
  float sunGlow = 0.35f;  // strength of the halo
  bool moon = false;      // a crescent instead of a round sun
  HorizonLayer layers[2];
  float pulse = 0.0f;
  // The sky painted (SkyPanorama.h); made on first drawing. Assign a new Sky to change it.
  std::shared_ptr<Texture> panorama;
};

struct RenderSettings {
  static inline bool fog = false;
  static inline FogMode fogMode = FogMode::Linear;
  static inline Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
  static inline float fogStartDistance = 0.0f;
  static inline float fogEndDistance = 300.0f;
  static inline Color ambientLight{0.35f, 0.35f, 0.4f, 1.0f};
  static inline Sky sky;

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
  // The sky (off unless `sky` is set); one horizon layer of hills.
  bool sky = false;
  Color skyZenith{0.25f, 0.35f, 0.6f, 1.0f};
  Color skyHorizon{0.8f, 0.7f, 0.65f, 1.0f};
  Vec3 sunDirection{0.0f, 0.3f, 1.0f};
  Color sunColor{1.0f, 0.95f, 0.8f, 1.0f};
  float sunSize = 3.0f;
  bool hills = false;
  Color hillColor{0.3f, 0.3f, 0.35f, 1.0f};

  void Apply() const;
  void OnEnable() override { Apply(); }
  void Fields(FieldVisitor& v) override;
};

}  // namespace engine
