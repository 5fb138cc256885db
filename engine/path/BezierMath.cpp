/*
 * Turns distances along a chain of cubic curves into points and directions, and points back into
 * distances. BuildArcTable walks the curves and records running length against curve parameter;
 * SampleAt searches that table and then evaluates the cubic itself, and ClosestDistance scans the
 * table and refines through SampleAt. The table must be built from the same points and closed flag
 * that are passed along with it.
 */
#include "engine/path/BezierMath.h"

#include <algorithm>
#include <cmath>

namespace engine {

Vec3 CubicPoint(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float t) {
  float u = 1.0f - t;
  return u * u * u * p0 + 3.0f * u * u * t * p1 + 3.0f * u * t * t * p2 + t * t * t * p3;
}

Vec3 CubicDerivative(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float t) {
  float u = 1.0f - t;
  return 3.0f * u * u * (p1 - p0) + 6.0f * u * t * (p2 - p1) + 3.0f * t * t * (p3 - p2);
}

float WrapDistance(float d, float length, EndOfPathInstruction mode) {
  if (length <= 0.0f) return 0.0f;
  switch (mode) {
    case EndOfPathInstruction::Loop: {
      // fmod keeps the sign of d, so -3 on a length of 10 is lifted to 7; d equal to the length
      // gives 0, the start.
      float r = std::fmod(d, length);
      return r < 0 ? r + length : r;
    }
    case EndOfPathInstruction::Reverse: {
      // Folds a period of two lengths: with length 10, d = 13 returns 20 - 13 = 7, and d = -3
      // becomes 17 and returns 3.
      float r = std::fmod(d, 2.0f * length);
      if (r < 0) r += 2.0f * length;
      return r <= length ? r : 2.0f * length - r;
    }
    case EndOfPathInstruction::Stop:
      return Clamp(d, 0.0f, length);
  }
  return Clamp(d, 0.0f, length);
}

int PieceCount(const std::vector<Vec3>& pts, bool closed) {
  if (pts.size() < 4) return 0;
  int n = static_cast<int>((pts.size() - 1) / 3);
  // A closed list does not repeat the first anchor, so two controls are left over: 6 points give
  // (6 - 1) / 3 = 1 piece, remainder 2, plus the closing piece.
  if (closed && pts.size() >= 6 && (pts.size() - 1) % 3 == 2) n += 1;
  return n;
}

namespace {
// The four points of piece i; a closed path's last piece ends at the first anchor.
void PiecePoints(const std::vector<Vec3>& pts, int i, Vec3 out[4]) {
  size_t n = pts.size();
  // With 6 closed points, piece 1 takes indices 3, 4, 5 and 6, and 6 wraps to the first anchor.
  for (int k = 0; k < 4; ++k) out[k] = pts[(static_cast<size_t>(i) * 3 + static_cast<size_t>(k)) % n];
}
}  // namespace

ArcTable BuildArcTable(const std::vector<Vec3>& pts, bool closed, float spacing) {
  ArcTable table;
  int pieces = PieceCount(pts, closed);
  if (pieces == 0) {
    if (!pts.empty()) {
      table.distance.push_back(0);
      table.piece.push_back(0);
      table.t.push_back(0);
      table.position.push_back(pts[0]);
    }
    return table;
  }
  spacing = std::max(spacing, 1e-3f);
  float total = 0;
  for (int i = 0; i < pieces; ++i) {
    Vec3 p[4];
    PiecePoints(pts, i, p);
    float hull = glm::length(p[1] - p[0]) + glm::length(p[2] - p[1]) + glm::length(p[3] - p[2]);
    // The control polygon is at least as long as its curve, so below the upper clamp the average
    // step is no longer than spacing.
    int steps = std::clamp(static_cast<int>(std::ceil(hull / spacing)), 8, 1 << 20);
    Vec3 prev = p[0];
    if (i == 0) {
      table.distance.push_back(0);
      table.piece.push_back(0);
      table.t.push_back(0);
      table.position.push_back(prev);
    }
    for (int s = 1; s <= steps; ++s) {
      float t = static_cast<float>(s) / static_cast<float>(steps);
      Vec3 q = CubicPoint(p[0], p[1], p[2], p[3], t);
      total += glm::length(q - prev);
      prev = q;
      table.distance.push_back(total);
      table.piece.push_back(i);
      table.t.push_back(t);
      table.position.push_back(q);
    }
  }
  return table;
}

namespace {
// Piece and curve parameter at a distance inside [0, length].
void Locate(const ArcTable& table, float d, int& piece, float& t) {
  const auto& c = table.distance;
  size_t i = static_cast<size_t>(std::upper_bound(c.begin(), c.end(), d) - c.begin());
  if (i == 0) {
    piece = table.piece.front();
    t = table.t.front();
    return;
  }
  if (i >= c.size()) {
    piece = table.piece.back();
    t = table.t.back();
    return;
  }
  float span = c[i] - c[i - 1];
  float u = span > 0 ? (d - c[i - 1]) / span : 0.0f;
  piece = table.piece[i];
  // At a piece's first sample the entry before it belongs to the previous piece, whose end is this
  // piece's start, so t counts from 0.
  float t0 = table.piece[i - 1] == piece ? table.t[i - 1] : 0.0f;
  t = t0 + (table.t[i] - t0) * u;
}
}  // namespace

PathSample SampleAt(const std::vector<Vec3>& pts, bool closed, const ArcTable& table, float d) {
  PathSample s;
  if (table.distance.empty()) return s;
  if (PieceCount(pts, closed) == 0) {
    s.position = table.position[0];
    return s;
  }
  int piece;
  float t;
  Locate(table, d, piece, t);
  Vec3 p[4];
  PiecePoints(pts, piece, p);
  s.position = CubicPoint(p[0], p[1], p[2], p[3], t);
  Vec3 dir = CubicDerivative(p[0], p[1], p[2], p[3], t);
  // The derivative vanishes at an end whose control sits on its anchor, so the chord gives the
  // direction; if that is also near zero, the default tangent stays.
  if (glm::dot(dir, dir) < 1e-12f) dir = p[3] - p[0];
  if (glm::dot(dir, dir) > 1e-12f) s.tangent = glm::normalize(dir);
  return s;
}

float ClosestDistance(const std::vector<Vec3>& pts, bool closed, const ArcTable& table, const Vec3& p) {
  if (table.distance.empty()) return 0.0f;
  size_t best = 0;
  float bestD = 1e30f;
  for (size_t i = 0; i < table.position.size(); ++i) {
    float d = glm::dot(table.position[i] - p, table.position[i] - p);
    if (d < bestD) {
      bestD = d;
      best = i;
    }
  }
  // Refine on the two table spans around the best sample.
  float lo = table.distance[best > 0 ? best - 1 : 0];
  float hi = table.distance[std::min(best + 1, table.distance.size() - 1)];
  float bestS = table.distance[best];
  for (int k = 0; k <= 32; ++k) {
    float s = lo + (hi - lo) * static_cast<float>(k) / 32.0f;
    Vec3 q = SampleAt(pts, closed, table, s).position;
    float d = glm::dot(q - p, q - p);
    if (d < bestD) {
      bestD = d;
      bestS = s;
    }
  }
  return bestS;
}

std::vector<float> PieceDistances(float length, float spacing) {
  std::vector<float> out;
  if (spacing <= 0 || length < 0) return out;
  // The small bias keeps the last piece when rounding puts the quotient just under a whole number;
  // length 1 with spacing 0.5 gives 0, 0.5 and 1.
  size_t n = static_cast<size_t>(std::floor(length / spacing + 1e-4f)) + 1;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) out.push_back(static_cast<float>(i) * spacing);
  return out;
}

}  // namespace engine
