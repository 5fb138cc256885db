#pragma once
// The process-long host of routines that must outlive whoever asked for them (downloads, file
// loads, delays). Lives on the Launch object.
#include <string>

#include "engine/routine/Routine.h"
#include "game/base/SingletonMonoBehavior.h"

class CoDelegator : public SingletonMonoBehavior<CoDelegator> {
 public:
  static engine::Coroutine Coroutine(engine::Routine routine, std::string name = {});
  static void StopCoroutineEx(const engine::Routine& routine);
  static void StopCoroutineEx(const engine::Coroutine& handle);
  static void StopCoroutineEx(const std::string& name);
};
