#pragma once
// Tells the proxy that wraps this effect when the effect's particles have stopped.
#include "engine/core/Component.h"

class EfxProxy;

class EfxEvent : public engine::Behaviour {
 public:
  EfxProxy* own = nullptr;  // set by the proxy, cleared when it goes
  // Called by the particle system when it has stopped.
  void OnParticleSystemStopped();
};
