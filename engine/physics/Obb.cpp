/*
 * Builds oriented boxes from a matrix, wraps them in world-aligned bounds, and tests two of them
 * for overlap. The physics step uses the cheap bounds first and the full test only where those
 * meet.
 */
#include "engine/physics/Obb.h"

#include <cmath>

namespace engine {

Obb MakeObb(const Mat4& m, const Vec3& center, const Vec3& size) {
  Obb b;
  b.center = Vec3(m * Vec4(center, 1.0f));
  for (int i = 0; i < 3; ++i) {
    Vec3 col = Vec3(m[i]);
    float len = glm::length(col);
    // A column scaled to nearly nothing has no direction, so a world axis stands in to avoid
    // dividing by zero.
    b.axis[i] = len > 1e-12f ? col / len : Vec3(i == 0, i == 1, i == 2);
    // Scale moves from the axis into the extent: size 2 under scale 3 gives half 3.
    b.half[i] = std::abs(size[i]) * 0.5f * len;
  }
  return b;
}

Aabb BoundsOf(const Obb& b) {
  Vec3 e(0);
  for (int i = 0; i < 3; ++i) e += glm::abs(b.axis[i]) * b.half[i];
  return {b.center - e, b.center + e};
}

bool Overlaps(const Obb& a, const Obb& b) {
  // Separating axis test: 3 + 3 face axes and 9 edge cross products.
  constexpr float kEps = 1e-6f;
  float R[3][3], AbsR[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      R[i][j] = glm::dot(a.axis[i], b.axis[j]);
      // For parallel edges the cross product is near zero; the epsilon keeps rounding from
      // reporting a false gap.
      AbsR[i][j] = std::abs(R[i][j]) + kEps;
    }
  Vec3 d = b.center - a.center;
  float t[3] = {glm::dot(d, a.axis[0]), glm::dot(d, a.axis[1]), glm::dot(d, a.axis[2])};
  for (int i = 0; i < 3; ++i) {
    float ra = a.half[i];
    float rb = b.half[0] * AbsR[i][0] + b.half[1] * AbsR[i][1] + b.half[2] * AbsR[i][2];
    // Strictly greater, so touching boxes count as overlapping.
    if (std::abs(t[i]) > ra + rb) return false;
  }
  for (int j = 0; j < 3; ++j) {
    float ra = a.half[0] * AbsR[0][j] + a.half[1] * AbsR[1][j] + a.half[2] * AbsR[2][j];
    float rb = b.half[j];
    if (std::abs(t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j]) > ra + rb) return false;
  }
  for (int i = 0; i < 3; ++i) {
    int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      float ra = a.half[i1] * AbsR[i2][j] + a.half[i2] * AbsR[i1][j];
      float rb = b.half[j1] * AbsR[i][j2] + b.half[j2] * AbsR[i][j1];
      if (std::abs(t[i2] * R[i1][j] - t[i1] * R[i2][j]) > ra + rb) return false;
    }
  }
  return true;
}

}  // namespace engine
