#include "game/run/behaviours/EfxEvent.h"

#include "engine/core/ComponentRegistry.h"
#include "game/run/behaviours/EfxProxy.h"

TILTRUN_COMPONENT(EfxEvent);

void EfxEvent::OnParticleSystemStopped() {
  if (own) own->CompleteEvent();
}
