/*
 * Starts the SDK's asynchronous dependency check and leaves its answer in shared atomics for
 * main-thread code to poll.
 */
#include "game/services/cloud/CloudDependencyChecker.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"

TILTRUN_COMPONENT(CloudDependencyChecker);

void CloudDependencyChecker::Startup() {
  // The callback holds this copy instead of the object, so its writes land in live memory even
  // after the component is destroyed.
  std::shared_ptr<Answer> answer = answer_;
  sdk::Cloud().CheckAndFixDependenciesAsync([answer](sdk::DependencyStatus s) {
    answer->status.store(static_cast<int>(s), std::memory_order_release);
    answer->finished.store(true, std::memory_order_release);
    if (s != sdk::DependencyStatus::Available)
      engine::Log::Error(std::string("LocalCloud: could not resolve all dependencies: ") +
                         sdk::DependencyStatusName(s));
  });
}
