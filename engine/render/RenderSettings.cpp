/*
 * Holds the scene-wide look in static values: an enabled component copies its fields over them,
 * Reset restores the defaults, and FogFactor reads the fog distances.
 */
#include "engine/render/RenderSettings.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"

namespace engine {

TILTRUN_COMPONENT(SceneRenderSettings);

float RenderSettings::FogFactor(float d) {
  if (!fog) return 1.0f;
  float span = fogEndDistance - fogStartDistance;
  // A start at or past the end would divide by zero or invert the ramp, so fog becomes a step at
  // the end distance.
  if (span <= 0.0f) return d < fogEndDistance ? 1.0f : 0.0f;
  // With start 0 and end 300, d = 75 gives 225 / 300 = 0.75.
  return Clamp01((fogEndDistance - d) / span);
}

void RenderSettings::Reset() {
  fog = false;
  fogMode = FogMode::Linear;
  fogColor = {0.5f, 0.5f, 0.5f, 1.0f};
  fogStartDistance = 0.0f;
  fogEndDistance = 300.0f;
  ambientLight = {0.35f, 0.35f, 0.4f, 1.0f};
  sky = Sky{};
}

void SceneRenderSettings::Apply() const {
  RenderSettings::fog = fog;
  RenderSettings::fogColor = fogColor;
  RenderSettings::fogStartDistance = fogStartDistance;
  RenderSettings::fogEndDistance = fogEndDistance;
  RenderSettings::ambientLight = ambientLight;
  // A fresh Sky has no panorama, so the next drawing repaints it; stars, moon, glow and the second
  // layer return to their defaults.
  Sky s;
  s.enabled = sky;
  s.zenith = skyZenith;
  s.horizon = skyHorizon;
  s.sunDirection = sunDirection;
  s.sunColor = sunColor;
  s.sunSize = sunSize;
  s.layers[0].enabled = hills;
  s.layers[0].color = hillColor;
  RenderSettings::sky = s;
}

void SceneRenderSettings::Fields(FieldVisitor& v) {
  Behaviour::Fields(v);
  v("fog", fog);
  v("fogColor", fogColor);
  v("fogStartDistance", fogStartDistance);
  v("fogEndDistance", fogEndDistance);
  v("ambientLight", ambientLight);
  v("sky", sky);
  v("skyZenith", skyZenith);
  v("skyHorizon", skyHorizon);
  v("sunDirection", sunDirection);
  v("sunColor", sunColor);
  v("sunSize", sunSize);
  v("hills", hills);
  v("hillColor", hillColor);
}

}  // namespace engine
