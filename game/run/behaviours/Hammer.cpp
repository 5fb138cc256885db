/*
 * Chains rotation tweens without end: each one's completion starts the opposite swing, beginning
 * with the move to 90 degrees.
 */
#include "game/run/behaviours/Hammer.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tweens.h"

TILTRUN_COMPONENT(Hammer);

void Hammer::Fields(engine::FieldVisitor& v) {
  Behaviour::Fields(v);
  v("isLeft", isLeft);
}

void Hammer::Start() {
  rotateY = isLeft ? 0.0f : 180.0f;
  Swing(false);
}

void Hammer::Swing(bool down) {
  if (transform()->childCount() == 0) return;
  engine::Transform* arm = transform()->GetChild(0);
  // The tween may outlive this component, so the callback holds a checked reference instead of a
  // bare `this`.
  engine::ObjRef<Hammer> self(this);
  engine::Tweens::LocalRotate(arm, {0, rotateY, down ? 180.0f : 90.0f}, down ? 0.8f : 0.3f)->OnComplete([self, down] {
    if (self) self->Swing(!down);
  });
}
