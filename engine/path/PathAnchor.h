#pragma once
// Stands its object at a distance along a path when it wakes, turned along the road, moved by
// `offset` in the road's own frame (x to the right, y up, z ahead). Lets scene files put trigger
// volumes, coins and markers at exact road distances whatever the road's shape.
#include "engine/core/Component.h"
#include "engine/core/FieldVisitor.h"
#include "engine/path/BezierPath.h"

namespace engine {

class PathAnchor : public Behaviour {
 public:
  unsigned UpdatePhases() const override { return 0; }
  ObjRef<BezierPath> path;
  float distance = 0.0f;
  // The distance counts from the path's end (the length added to it).
  bool fromEnd = false;
  Vec3 offset{0, 0, 0};
  void Awake() override;
  void Place();
  void Fields(FieldVisitor& v) override;
};

}  // namespace engine
