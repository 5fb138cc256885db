/*
 * Holds back a service's SetEnable(true) in a coroutine that polls the dependency checker found
 * through Bootstrap.
 */
#include "game/services/cloud/CloudServicesStarter.h"

#include "game/services/cloud/CloudDependencyChecker.h"
#include "game/services/core/Bootstrap.h"

void CloudServicesStarter::Startup() { StartCoroutine(LazyStartup(), "LazyStartup"); }

engine::Routine CloudServicesStarter::LazyStartup() {
  engine::ObjRef<CloudDependencyChecker> checker(Bootstrap::GetService<CloudDependencyChecker>());
  if (!checker) co_return;
  while (checker && !checker->IsFinishedChecking()) co_await engine::NextFrame();
  // Tested again because the checker may have been destroyed during the wait; SetEnable is then
  // not called.
  if (checker && checker->DependencyStatus() == sdk::DependencyStatus::Available) SetEnable(true);
}
