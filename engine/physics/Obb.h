#pragma once
// Oriented boxes and their overlap test (separating axes), and the boxes' world bounds.
#include "engine/core/Math.h"

namespace engine {

class Transform;

struct Obb {
  Vec3 center{0};
  Vec3 axis[3]{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // unit axes
  Vec3 half{0.5f};                                // half extents along the axes
};

struct Aabb {
  Vec3 min{0}, max{0};
  bool Overlaps(const Aabb& o) const {
    return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y && min.z <= o.max.z &&
           o.min.z <= max.z;
  }
};

// The box of local `center`/`size` under a transform's world matrix.
Obb MakeObb(const Mat4& localToWorld, const Vec3& center, const Vec3& size);
Aabb BoundsOf(const Obb& b);
// True when the boxes touch or overlap.
bool Overlaps(const Obb& a, const Obb& b);

}  // namespace engine
