/*
 * Keeps a collider listed with Physics while it is enabled, and caches which body it belongs to.
 */
#include "engine/physics/Collider.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Hierarchy.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

TILTRUN_COMPONENT(Collider);
TILTRUN_COMPONENT(BoxCollider);

Rigidbody* Collider::attachedRigidbody() const {
  // A null result is cached too; the parents are searched again only after the hierarchy's change
  // count moves.
  if (bodyVersion_ != HierarchyVersion()) {
    body_ = gameObject() ? gameObject()->GetComponentInParent<Rigidbody>() : nullptr;
    bodyVersion_ = HierarchyVersion();
  }
  return body_;
}

void Collider::OnEnable() { Physics::Add(this); }
void Collider::OnDisable() { Physics::Remove(this); }
// Harmless after OnDisable: removal resets physicsIndex_ to -1, and a second removal returns at
// once.
void Collider::OnDestroy() { Physics::Remove(this); }

void Collider::Fields(FieldVisitor& v) {
  Behaviour::Fields(v);
  v("center", center);
  v("size", size);
  v("isTrigger", isTrigger);
}

}  // namespace engine
