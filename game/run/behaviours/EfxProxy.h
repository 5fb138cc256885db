#pragma once
// Plain wrappers of a pooled effect object. The base hands the effect back to the pool; the
// placed kinds switch their effect on at a position and go back as soon as its particles stop.
#include "engine/core/GameObject.h"

class EfxEvent;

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
