/*
 * Swings the part by chained tweens, each completion starting the next with the angle's sign
 * reversed.
 */
#include "game/run/behaviours/Wrecking.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tweens.h"

TILTRUN_COMPONENT(Wrecking);

void Wrecking::Fields(engine::FieldVisitor& v) {
  Behaviour::Fields(v);
  v("_objRotate", _objRotate);
}

void Wrecking::Start() {
  firstSwing = engine::Random::Range(0, 2) == 1 ? 1 : -1;
  Swing(75.0f * static_cast<float>(firstSwing));
}

void Wrecking::Swing(float angle) {
  if (!_objRotate) return;
  // Checked in the callback, so the chain ends quietly if the component is gone when a tween
  // completes.
  engine::ObjRef<Wrecking> self(this);
  // Between the two ends a swing covers 150 degrees in 1.25 s, a steady 120 degrees a second.
  engine::Tweens::LocalRotate(_objRotate.get(), {0, 0, angle}, 1.25f)
      ->SetEase(engine::Ease::Linear)
      ->OnComplete([self, angle] {
        if (self) self->Swing(-angle);
      });
}
