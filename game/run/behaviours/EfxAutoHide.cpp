/*
 * Gives a pooled effect a limited life: each enable starts a coroutine that waits the delay copied
 * from `time` in Awake, so changing `time` later does not alter the wait.
 */
#include "game/run/behaviours/EfxAutoHide.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "game/base/ObjectPool.h"

TILTRUN_COMPONENT(EfxAutoHide);

void EfxAutoHide::Fields(engine::FieldVisitor& v) {
  Behaviour::Fields(v);
  v("time", time);
}

void EfxAutoHide::Awake() { wait_ = time; }

void EfxAutoHide::OnEnable() { StartCoroutine(Hide(), "Hide"); }

engine::Routine EfxAutoHide::Hide() {
  co_await engine::WaitForSeconds(wait_);
  // With no pool the object is simply left switched on.
  if (ObjectPool::Instance) ObjectPool::Instance->Reclaim(gameObject());
}
