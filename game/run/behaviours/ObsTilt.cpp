/*
 * Registers the obstacle's passing tilt as a component field named "pass".
 */
#include "game/run/behaviours/ObsTilt.h"

#include "engine/core/ComponentRegistry.h"

TILTRUN_COMPONENT(ObsTilt);

void ObsTilt::Fields(engine::FieldVisitor& v) {
  Behaviour::Fields(v);
  v("pass", pass);
}
