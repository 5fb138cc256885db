#pragma once
// Lays the road's visual pieces along a path: piece i stands at distance i · spacing (0.5 units),
// turned along the road, as child i of the holder. Placed when the object wakes if the holder is
// still empty, so a scene file need not list thousands of pieces.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/FieldVisitor.h"
#include "engine/path/BezierPath.h"

namespace engine {

class ObjectTemplate;

class RoadPiecePlacer : public Behaviour {
 public:
  unsigned UpdatePhases() const override { return 0; }
  ObjRef<BezierPath> path;
  ObjRef<Transform> holder;
  AssetRef<const ObjectTemplate> piece;  // optional look of a piece; empty objects without it
  float spacing = 0.5f;

  void Awake() override;
  // Replaces the holder's children with pieces along the whole path.
  void Place();

  void Fields(FieldVisitor& v) override;
};

}  // namespace engine
