#pragma once
// A box volume on an object: `center` and `size` in the object's local space, turned and scaled
// with it. Only colliders that are switched on, on an active object, take part in the physics
// step. Triggers report entering to the behaviours of both objects; a pair needs a rigid body on
// at least one side (on the collider's object or one of its parents).
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Rigidbody;

class Collider : public Behaviour {
 public:
  unsigned UpdatePhases() const override { return 0; }
  Vec3 center{0, 0, 0};
  Vec3 size{1, 1, 1};
  bool isTrigger = false;

  // The body this collider belongs to: on its object or the nearest parent; null when static.
  Rigidbody* attachedRigidbody() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Fields(FieldVisitor& v) override;

 private:
  friend class Physics;
  int physicsIndex_ = -1;
  // The body as last found, and the tree's change count then (engine/core/Hierarchy.h).
  mutable Rigidbody* body_ = nullptr;
  mutable uint64_t bodyVersion_ = 0;
};

// The same box, under the name object templates usually give it.
class BoxCollider : public Collider {};

}  // namespace engine
