#pragma once
// A perspective (or orthographic) view of the scene from the object's transform, looking along
// its forward (+Z) axis. The main camera is the enabled camera tagged "MainCamera" (the first
// one switched on), else the enabled camera switched on first. Cameras drawn over the UI
// (`overUI`) are never the main camera.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

enum class CameraClearFlags { SolidColor = 0, DepthOnly = 1, Nothing = 2 };

class Camera : public Behaviour {
 public:
  unsigned UpdatePhases() const override { return 0; }
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
  CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
  bool orthographic = false;
  float orthographicSize = 5.0f;  // half the view height in world units
  float depth = 0.0f;             // cameras draw in increasing depth
  // Layers (GameObject::layer, 0..31) this camera draws, one bit each; all by default.
  int cullingMask = -1;
  // Drawn after the UI instead of before it: a menu camera showing a 3D figure in front of the
  // windows. It should clear depth only, so the UI below stays.
  bool overUI = false;

  static Camera* main();
  // Enabled cameras in drawing order (increasing depth).
  static std::vector<Camera*> AllCameras();

  // World to eye space with the eye looking down -Z (the renderer's convention).
  Mat4 ViewMatrix() const;
  Mat4 ProjectionMatrix(float aspect) const;
  float aspect() const;  // of the screen
  // World point to screen pixels (origin bottom left); z is the distance in front of the camera.
  Vec3 WorldToScreenPoint(const Vec3& world) const;
  Vec3 WorldToViewportPoint(const Vec3& world) const;

  void OnEnable() override;
  void OnDisable() override;
  void Fields(FieldVisitor& v) override;
};

}  // namespace engine
