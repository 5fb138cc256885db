/*
 * Projects world points through the main camera and judges from depth, screen edges and fog
 * whether they can be made out.
 */
#include "game/run/RunSight.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSettings.h"

namespace RunSight {

engine::Vec3 Viewport(const engine::Vec3& world) {
  engine::Camera* cam = engine::Camera::main();
  return cam ? cam->WorldToViewportPoint(world) : engine::Vec3(0, 0, -1);
}

bool Readable(const engine::Vec3& world, float margin) {
  engine::Camera* cam = engine::Camera::main();
  if (!cam) return false;
  const engine::Vec3 v = cam->WorldToViewportPoint(world);
  if (v.z <= cam->nearClipPlane || v.z >= cam->farClipPlane) return false;
  // With the default margin of 0.02, x must lie in 0.02 to 0.98 and y in 0.02 to 0.81, since
  // kHudTop outweighs the margin at the top.
  if (v.x < margin || v.x > 1 - margin || v.y < margin || v.y > 1 - std::max(margin, kHudTop)) return false;
  if (!engine::RenderSettings::fog) return true;
  const float distance = glm::length(world - cam->transform()->position());
  return engine::RenderSettings::FogFactor(distance) >= kReadableFog;
}

}  // namespace RunSight
