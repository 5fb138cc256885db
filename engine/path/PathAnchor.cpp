/*
 * Places the object once on waking and does not follow later path edits; call Place again for
 * that.
 */
#include "engine/path/PathAnchor.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"

namespace engine {

TILTRUN_COMPONENT(PathAnchor);

void PathAnchor::Awake() { Place(); }

void PathAnchor::Place() {
  if (!path) return;
  // From the end, distances are normally negative: length 100 and distance -10 give 90.
  const float d = fromEnd ? path->length() + distance : distance;
  Quat r = path->GetRotationAtDistance(d, EndOfPathInstruction::Stop);
  transform()->SetPosition(path->GetPointAtDistance(d, EndOfPathInstruction::Stop) + r * offset);
  transform()->SetRotation(r);
}

void PathAnchor::Fields(FieldVisitor& v) {
  Behaviour::Fields(v);
  v("path", path);
  v("distance", distance);
  v("fromEnd", fromEnd);
  v("offset", offset);
}

}  // namespace engine
