/*
 * Keeps the list of enabled cameras and computes their matrices and screen projections. The list
 * stays in the order of switching on, which main() depends on. A world point goes through the view
 * and projection matrices to a 0..1 viewport position, which is then scaled to pixels.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/render/Screen.h"

namespace engine {

TILTRUN_COMPONENT(Camera);

namespace {
std::vector<Camera*>& List() {
  static std::vector<Camera*> list;
  return list;
}
}  // namespace

Camera* Camera::main() {
  for (Camera* c : List())
    if (!c->overUI && c->gameObject()->CompareTag("MainCamera")) return c;
  for (Camera* c : List())
    if (!c->overUI) return c;
  return nullptr;
}

std::vector<Camera*> Camera::AllCameras() {
  // Sorts a copy, leaving the switch-on order intact; the stable sort keeps that order among equal
  // depths.
  std::vector<Camera*> out = List();
  std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  return out;
}

void Camera::OnEnable() { List().push_back(this); }
void Camera::OnDisable() { std::erase(List(), this); }

Mat4 Camera::ViewMatrix() const {
  // The world is left-handed (Z forward); eye space of the projection looks down -Z.
  Transform* t = transform();
  // Built without the object's scale, so scaling a camera or its parents doesn't distort the view.
  Mat4 noScale = glm::translate(Mat4(1), t->position()) * glm::mat4_cast(t->rotation());
  // For an unrotated camera at the origin, a point at (0,0,5) becomes (0,0,-5) in eye space.
  return glm::scale(Mat4(1), Vec3(1, 1, -1)) * glm::inverse(noScale);
}

Mat4 Camera::ProjectionMatrix(float a) const {
  if (orthographic) {
    float h = orthographicSize;
    // Size 5 at aspect 2 shows x from -10 to 10 and y from -5 to 5.
    return glm::ortho(-h * a, h * a, -h, h, nearClipPlane, farClipPlane);
  }
  return glm::perspective(fieldOfView * kDeg2Rad, a, nearClipPlane, farClipPlane);
}

float Camera::aspect() const { return static_cast<float>(Screen::width()) / static_cast<float>(Screen::height()); }

Vec3 Camera::WorldToViewportPoint(const Vec3& world) const {
  Vec4 eye = ViewMatrix() * Vec4(world, 1.0f);
  Vec4 clip = ProjectionMatrix(aspect()) * eye;
  // Under perspective, w is zero for a point in the camera's own plane.
  float w = clip.w != 0.0f ? clip.w : 1e-6f;
  // Behind a perspective camera x and y come out mirrored, so check that z is positive before
  // using them.
  return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, -eye.z};
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
  Vec3 v = WorldToViewportPoint(world);
  return {v.x * Screen::width(), v.y * Screen::height(), v.z};
}

void Camera::Fields(FieldVisitor& v) {
  Behaviour::Fields(v);
  v("fieldOfView", fieldOfView);
  v("nearClipPlane", nearClipPlane);
  v("farClipPlane", farClipPlane);
  v("backgroundColor", backgroundColor);
  v("clearFlags", clearFlags);
  v("orthographic", orthographic);
  v("orthographicSize", orthographicSize);
  v("depth", depth);
  v("cullingMask", cullingMask);
  v("overUI", overUI);
}

}  // namespace engine
