/*
 * Answers distance queries on a road in world space. The public getters go through Sample, which
 * works in local space on the arc table and applies the object's transform last, so distances and
 * lengths are in local units. Edits only mark the table dirty; the next query rebuilds it.
 */
#include "engine/path/BezierPath.h"

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/Transform.h"

namespace engine {

TILTRUN_COMPONENT(BezierPath);

const ArcTable& BezierPath::Table() const {
  if (dirty_) {
    table_ = BuildArcTable(points, isClosed);
    dirty_ = false;
  }
  return table_;
}

float BezierPath::length() const { return Table().length(); }

PathSample BezierPath::Sample(float d, EndOfPathInstruction mode) const {
  const ArcTable& t = Table();
  PathSample s = SampleAt(points, isClosed, t, WrapDistance(d, t.length(), mode));
  // WrapDistance has already clamped d to an end, so the overshoot is added here along the end
  // tangent and capped. With length 100 and leadOut 20, d = 105 lies 5 past the end and d = 130
  // lies 20 past it.
  if (mode == EndOfPathInstruction::Stop && d < 0.0f && leadIn > 0.0f && !isClosed)
    s.position -= glm::normalize(s.tangent) * std::min(-d, leadIn);
  if (mode == EndOfPathInstruction::Stop && d > t.length() && leadOut > 0.0f && !isClosed)
    s.position += glm::normalize(s.tangent) * std::min(d - t.length(), leadOut);
  if (Transform* tr = transform()) {
    s.position = tr->TransformPoint(s.position);
    s.tangent = tr->TransformDirection(s.tangent);
  }
  return s;
}

Vec3 BezierPath::GetPointAtDistance(float d, EndOfPathInstruction mode) const { return Sample(d, mode).position; }
Vec3 BezierPath::GetDirectionAtDistance(float d, EndOfPathInstruction mode) const { return Sample(d, mode).tangent; }
Quat BezierPath::GetRotationAtDistance(float d, EndOfPathInstruction mode) const {
  return LookRotation(Sample(d, mode).tangent);
}

float BezierPath::GetClosestDistanceAlongPath(const Vec3& worldPoint) const {
  Vec3 local = transform() ? transform()->InverseTransformPoint(worldPoint) : worldPoint;
  return ClosestDistance(points, isClosed, Table(), local);
}

void BezierPath::SetPoints(std::vector<Vec3> pts) {
  points = std::move(pts);
  NotifyPathModified();
}

void BezierPath::NotifyPathModified() {
  dirty_ = true;
  // Iterates a copy, so a listener may add or remove listeners; one removed during the round is
  // still called in it.
  auto copy = listeners_;
  for (auto& [id, fn] : copy)
    if (fn) fn();
}

int BezierPath::AddPathUpdatedListener(std::function<void()> fn) {
  listeners_.emplace_back(nextId_, std::move(fn));
  return nextId_++;
}

void BezierPath::RemovePathUpdatedListener(int id) {
  std::erase_if(listeners_, [id](auto& l) { return l.first == id; });
}

void BezierPath::Fields(FieldVisitor& v) {
  Behaviour::Fields(v);
  v("points", points);
  v("isClosed", isClosed);
  v("leadIn", leadIn);
  v("leadOut", leadOut);
  // The visitor may have replaced the points, so the table is rebuilt on the next query; listeners
  // are not told.
  dirty_ = true;
}

}  // namespace engine
