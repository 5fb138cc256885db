#pragma once
// A road as a chain of cubic Bézier pieces in the object's local space. Distances are along the
// curve (arc length); queries take an end-of-path rule for distances beyond the ends. Editing
// the points (SetPoints, or NotifyPathModified after changing `points`) rebuilds the table and
// tells every listener.
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/path/BezierMath.h"

namespace engine {

class BezierPath : public Behaviour {
 public:
  unsigned UpdatePhases() const override { return 0; }
  std::vector<Vec3> points;
  bool isClosed = false;
  // A straight run-up before the first point, this long: with the Stop rule a distance below 0
  // lies on it (back along the start direction) instead of standing at the start. A song longer
  // than the road starts its vehicle there.
  float leadIn = 0.0f;
  // A straight run-out past the last point, this long: with the Stop rule a distance beyond the
  // length lies on it (on along the end direction) instead of standing at the end.
  float leadOut = 0.0f;

  float length() const;
  Vec3 GetPointAtDistance(float d, EndOfPathInstruction mode = EndOfPathInstruction::Loop) const;
  Vec3 GetDirectionAtDistance(float d, EndOfPathInstruction mode = EndOfPathInstruction::Loop) const;
  Quat GetRotationAtDistance(float d, EndOfPathInstruction mode = EndOfPathInstruction::Loop) const;
  // Distance along the path of the point nearest to a world position.
  float GetClosestDistanceAlongPath(const Vec3& worldPoint) const;

  void SetPoints(std::vector<Vec3> pts);
  void NotifyPathModified();
  // Edit notification; returns an id for removal.
  int AddPathUpdatedListener(std::function<void()> fn);
  void RemovePathUpdatedListener(int id);

  void Fields(FieldVisitor& v) override;

 private:
  const ArcTable& Table() const;
  PathSample Sample(float d, EndOfPathInstruction mode) const;
  mutable ArcTable table_;
  mutable bool dirty_ = true;
  std::vector<std::pair<int, std::function<void()>>> listeners_;
  int nextId_ = 1;
};

}  // namespace engine
