/*
 * Converts between Euler angles in degrees and quaternions, and builds rotations from an axis or a
 * viewing direction.
 */
#include "engine/core/Math.h"

#include <cmath>

namespace engine {

Quat AngleAxis(float degrees, const Vec3& axis) { return glm::angleAxis(degrees * kDeg2Rad, glm::normalize(axis)); }

Quat EulerToQuat(const Vec3& d) {
  // The rightmost factor acts first. QuatToEuler takes apart this same product, so the two must
  // change together.
  return AngleAxis(d.y, {0, 1, 0}) * AngleAxis(d.x, {1, 0, 0}) * AngleAxis(d.z, {0, 0, 1});
}

float Repeat360(float degrees) {
  // fmod keeps the sign of its input: -450 gives -90, and the add below makes it 270.
  float r = std::fmod(degrees, 360.0f);
  if (r < 0) r += 360.0f;
  if (r >= 360.0f) r -= 360.0f;  // fmod of a tiny negative can land on 360 after the add
  return r;
}

Vec3 QuatToEuler(const Quat& q) {
  // R = Ry * Rx * Rz; glm matrices are column-major: m[col][row].
  glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  float m12 = m[2][1], m02 = m[2][0], m22 = m[2][2], m10 = m[0][1], m11 = m[1][1];
  float sx = -m12;
  // Rounding can push the value just past 1, where asin returns NaN.
  sx = Clamp(sx, -1.0f, 1.0f);
  float x = std::asin(sx), y, z;
  // Near x = ±90 degrees, y and z turn about the same axis. The other branch sets z to 0 and lets
  // y carry the combined turn.
  if (std::abs(sx) < 0.99999f) {
    y = std::atan2(m02, m22);
    z = std::atan2(m10, m11);
  } else {
    float m00 = m[0][0], m20 = m[0][2];
    y = std::atan2(-m20, m00);
    z = 0.0f;
  }
  return {Repeat360(x * kRad2Deg), Repeat360(y * kRad2Deg), Repeat360(z * kRad2Deg)};
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
  Vec3 f = glm::normalize(forward);
  Vec3 r = glm::cross(up, f);
  // The cross product vanishes when up is parallel to forward. Z is tried next, then X when
  // forward lies along Z too.
  if (glm::dot(r, r) < 1e-12f) r = glm::cross(Vec3(0, 0, 1), f);
  if (glm::dot(r, r) < 1e-12f) r = Vec3(1, 0, 0);
  r = glm::normalize(r);
  Vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);
  return glm::normalize(glm::quat_cast(m));
}

}  // namespace engine
