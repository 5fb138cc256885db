#pragma once
// The physics step, run after the behaviours' FixedUpdate in every fixed step:
//   1. bodies that are not kinematic move by their velocity (and gravity);
//   2. the boxes of every active collider are brought up to date and swept along x (sort and
//      sweep), so only boxes whose bounds meet are tested in full;
//   3. a pair with a trigger and a rigid body on at least one side that overlaps now and did not
//      at the previous step gets OnTriggerEnter on both sides.
#include <cstddef>

#include "engine/core/Math.h"

namespace engine {

class Collider;
class Rigidbody;

class Physics {
 public:
  static Vec3 gravity;
  static void Step(float dt);
  static size_t colliderCount();
  // Pairs overlapping after the last step.
  static size_t contactCount();
  // Drops every tracked pair (a collider re-entering counts as new).
  static void Reset();

  // Colliders and bodies register themselves while switched on.
  static void Add(Collider* c);
  static void Remove(Collider* c);
  static void Add(Rigidbody* b);
  static void Remove(Rigidbody* b);
};

// Plugs the physics step into the frame loop. Safe to call more than once.
void InstallPhysicsSystem();

}  // namespace engine
