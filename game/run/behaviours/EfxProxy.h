#pragma once
// Plain wrappers of a pooled effect object. The base hands the effect back to the pool; the
// placed kinds switch their effect on at a position and go back as soon as its particles stop,
// which the effect's EfxEvent component tells them.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/ParticleSystem.h"

class EfxProxy;

// Tells the proxy that wraps this effect when the effect's particles have stopped: when made it
// asks its object's particle system to report its stop to the object's handlers.
class EfxEvent : public engine::Behaviour, public engine::ParticleSystemStoppedHandler {
 public:
  EfxProxy* own = nullptr;  // set by the proxy, cleared when it goes
  void Awake() override;
  // Called by the particle system when it has stopped.
  void OnParticleSystemStopped() override;
};

class EfxProxy {
 public:
  explicit EfxProxy(engine::GameObject* obj);
  virtual ~EfxProxy();
  engine::ObjRef<engine::GameObject> go;
  engine::ObjRef<EfxEvent> efxEvent;
  virtual void CompleteEvent() {}
  virtual void Ondestroy();
};

class DieEfxProxy : public EfxProxy {
 public:
  DieEfxProxy(engine::GameObject* obj, engine::Vec3 position);
  void CompleteEvent() override { Ondestroy(); }
};

class BallEfxProxy : public EfxProxy {
 public:
  BallEfxProxy(engine::GameObject* obj, engine::Vec3 position);
  void CompleteEvent() override {
    EfxProxy::CompleteEvent();
    Ondestroy();
  }
};

class WinEfx : public EfxProxy {
 public:
  WinEfx(engine::GameObject* obj, engine::Vec3 position);
  void CompleteEvent() override {
    EfxProxy::CompleteEvent();
    Ondestroy();
  }
};
