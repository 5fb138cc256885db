/*
 * Keeps a body on the physics list while it is switched on; the step reads its velocity and moves
 * it through MovePosition.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"

namespace engine {

TILTRUN_COMPONENT(Rigidbody);

Vec3 Rigidbody::position() const { return transform()->position(); }
// Places the object at once without a sweep, so colliders passed on the way are not reported.
void Rigidbody::MovePosition(const Vec3& p) { transform()->SetPosition(p); }

void Rigidbody::OnEnable() { Physics::Add(this); }
void Rigidbody::OnDisable() { Physics::Remove(this); }

void Rigidbody::Fields(FieldVisitor& v) {
  Behaviour::Fields(v);
  v("velocity", velocity);
  v("angularVelocity", angularVelocity);
  v("isKinematic", isKinematic);
  v("useGravity", useGravity);
  v("mass", mass);
}

}  // namespace engine
