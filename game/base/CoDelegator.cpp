/*
 * Forwards its static calls to the one CoDelegator that Instance() finds or makes, so a routine
 * started here is also stopped here, by routine, handle or name.
 */
#include "game/base/CoDelegator.h"

#include "engine/core/ComponentRegistry.h"

TILTRUN_COMPONENT(CoDelegator);

engine::Coroutine CoDelegator::Coroutine(engine::Routine routine, std::string name) {
  return Instance()->StartCoroutine(std::move(routine), std::move(name));
}

void CoDelegator::StopCoroutineEx(const engine::Routine& routine) { Instance()->StopCoroutine(routine); }
void CoDelegator::StopCoroutineEx(const engine::Coroutine& handle) { Instance()->StopCoroutine(handle); }
void CoDelegator::StopCoroutineEx(const std::string& name) { Instance()->StopCoroutine(name); }
