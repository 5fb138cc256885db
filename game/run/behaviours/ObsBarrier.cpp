#include "game/run/behaviours/ObsBarrier.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Transform.h"

TILTRUN_COMPONENT(ObsBarrier);

void ObsBarrier::Fields(engine::FieldVisitor& v) {
  Behaviour::Fields(v);
  v("obs", obs);
}

// The height and depth are kept in the barrier's own frame: copying world values into local ones
// would throw the part hundreds of units off the road wherever the obstacle stands.
void ObsBarrier::Start() {
  if (!obs) return;
  engine::Vec3 p = obs->localPosition();
  obs->SetLocalPosition({0.3f, p.y, p.z});
}
