/*
 * Places its object when it wakes, taking rotation and point from the path under the Stop rule, so
 * a negative distance can land on the path's lead-in.
 */
#include "engine/path/PathAnchor.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"

namespace engine {

TILTRUN_COMPONENT(PathAnchor);

void PathAnchor::Awake() { Place(); }

void PathAnchor::Place() {
  if (!path) return;
  Quat r = path->GetRotationAtDistance(distance, EndOfPathInstruction::Stop);
  transform()->SetPosition(path->GetPointAtDistance(distance, EndOfPathInstruction::Stop) + r * offset);
  transform()->SetRotation(r);
}

void PathAnchor::Fields(FieldVisitor& v) {
  Behaviour::Fields(v);
  v("path", path);
  v("distance", distance);
  v("offset", offset);
}

}  // namespace engine
