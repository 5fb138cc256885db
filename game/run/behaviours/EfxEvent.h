#pragma once
// Tells the proxy that wraps this effect when the effect's particles have stopped: when made it
// asks its object's particle system to report its stop to the object's handlers.
#include "engine/core/Component.h"
#include "engine/render/ParticleSystem.h"

class EfxProxy;

class EfxEvent : public engine::Behaviour, public engine::ParticleSystemStoppedHandler {
 public:
  EfxProxy* own = nullptr;  // set by the proxy, cleared when it goes
  void Awake() override;
  // Called by the particle system when it has stopped.
  void OnParticleSystemStopped() override;
};
