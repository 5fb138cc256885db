#pragma once
// The math of a road made of cubic Bézier pieces, kept free of any object so it tests alone.
// Points are laid out anchor, control, control, anchor, control, control, anchor, ...
// (3n + 1 points for n pieces; a closed path adds two controls and returns to the first anchor).
#include <vector>

#include "engine/core/Math.h"

namespace engine {

enum class EndOfPathInstruction { Loop, Reverse, Stop };

Vec3 CubicPoint(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float t);
Vec3 CubicDerivative(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float t);

// Distance along the path for any distance, by the end-of-path rule:
// Loop wraps around, Reverse runs back and forth, Stop clamps to the ends.
float WrapDistance(float distance, float length, EndOfPathInstruction mode);

// Arc-length table: samples at roughly even spacing, each with its piece and curve parameter,
// so a distance is found by binary search and refined by interpolating the parameter.
struct ArcTable {
  std::vector<float> distance;  // cumulative, starts at 0
  std::vector<int> piece;
  std::vector<float> t;
  std::vector<Vec3> position;
  float length() const { return distance.empty() ? 0.0f : distance.back(); }
};

// Number of cubic pieces of a point list.
int PieceCount(const std::vector<Vec3>& points, bool closed);
ArcTable BuildArcTable(const std::vector<Vec3>& points, bool closed, float spacing = 0.25f);

struct PathSample {
  Vec3 position{0};
  Vec3 tangent{0, 0, 1};  // unit
};
// Point and direction at a distance already inside [0, length].
PathSample SampleAt(const std::vector<Vec3>& points, bool closed, const ArcTable& table, float distance);
// Distance along the path of the point nearest to `p`.
float ClosestDistance(const std::vector<Vec3>& points, bool closed, const ArcTable& table, const Vec3& p);

// Distances of the visual road pieces: 0, spacing, 2·spacing, ... up to the length.
std::vector<float> PieceDistances(float length, float spacing);

}  // namespace engine
