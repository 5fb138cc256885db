/*
 * Turns the part by a fixed angle per frame, so its speed follows the frame rate: 60 degrees a
 * second at 60 frames.
 */
#include "game/run/behaviours/ObsRotate.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Transform.h"

TILTRUN_COMPONENT(ObsRotate);

void ObsRotate::Fields(engine::FieldVisitor& v) {
  Behaviour::Fields(v);
  v("objRotate", objRotate);
}

void ObsRotate::Update() {
  if (objRotate) objRotate->Rotate({0, 1, 0});
}
