/*
 * Links a pooled effect to the proxy that wraps it. The base constructor sets the component's back
 * pointer, a particle stop travels through that pointer to CompleteEvent, and the placed kinds
 * answer by giving the object back to the pool.
 */
#include "game/run/behaviours/EfxProxy.h"

#include "engine/core/ComponentRegistry.h"
#include "game/base/ObjectPool.h"

TILTRUN_COMPONENT(EfxEvent);

void EfxEvent::Awake() {
  if (auto* ps = gameObject()->GetComponent<engine::ParticleSystem>())
    ps->stopAction = engine::ParticleSystemStopAction::Callback;
}

void EfxEvent::OnParticleSystemStopped() {
  if (own) own->CompleteEvent();
}

EfxProxy::EfxProxy(engine::GameObject* obj) : go(obj) {
  if (obj) efxEvent = obj->GetComponent<EfxEvent>();
  if (efxEvent) efxEvent->own = this;
}

EfxProxy::~EfxProxy() {
  // A later proxy may have wrapped the same effect, and its link must survive this one's end.
  if (efxEvent && efxEvent->own == this) efxEvent->own = nullptr;
}

void EfxProxy::Ondestroy() {
  if (go && ObjectPool::Instance) ObjectPool::Instance->Reclaim(go.get());
}

namespace {
void PlaceAndShow(engine::GameObject* obj, engine::Vec3 position) {
  if (!obj) return;
  // Placed before it is switched on, so the effect does not start at its former position.
  obj->transform()->SetPosition(position);
  obj->SetActive(true);
}
}  // namespace

DieEfxProxy::DieEfxProxy(engine::GameObject* obj, engine::Vec3 position) : EfxProxy(obj) {
  PlaceAndShow(obj, position);
}
BallEfxProxy::BallEfxProxy(engine::GameObject* obj, engine::Vec3 position) : EfxProxy(obj) {
  PlaceAndShow(obj, position);
}
WinEfx::WinEfx(engine::GameObject* obj, engine::Vec3 position) : EfxProxy(obj) { PlaceAndShow(obj, position); }
