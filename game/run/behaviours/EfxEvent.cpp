/*
 * Links a particle system's stop to the proxy in `own`; with no proxy attached the stop is
 * ignored.
 */
#include "game/run/behaviours/EfxEvent.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "game/run/behaviours/EfxProxy.h"

TILTRUN_COMPONENT(EfxEvent);

void EfxEvent::Awake() {
  if (auto* ps = gameObject()->GetComponent<engine::ParticleSystem>())
    ps->stopAction = engine::ParticleSystemStopAction::Callback;
}

// CompleteEvent may hand this object back to the pool.
void EfxEvent::OnParticleSystemStopped() {
  if (own) own->CompleteEvent();
}
