#pragma once
// A body the physics step moves: velocity (and gravity) integrated once per fixed step unless
// kinematic. Colliders on its object and on its children belong to it.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Rigidbody : public Behaviour {
 public:
  unsigned UpdatePhases() const override { return 0; }
  Vec3 velocity{0, 0, 0};
  Vec3 angularVelocity{0, 0, 0};
  bool isKinematic = false;
  bool useGravity = true;
  float mass = 1.0f;

  Vec3 position() const;
  // Moves the body's object to a world position (used by tweens that drive a body).
  void MovePosition(const Vec3& p);

  void OnEnable() override;
  void OnDisable() override;
  void Fields(FieldVisitor& v) override;

 private:
  friend class Physics;
  int physicsIndex_ = -1;
};

}  // namespace engine
