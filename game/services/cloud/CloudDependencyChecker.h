#pragma once
// Runs the cloud SDK's dependency check once, in the start-up pass. The answer comes on a
// worker thread: the status is published first, then the finished flag (release/acquire), so a
// main-thread reader that sees the flag sees the status.
#include <atomic>
#include <memory>

#include "engine/core/Component.h"
#include "game/services/core/IStartup.h"
#include "sdk/cloud/CloudSdk.h"

class CloudDependencyChecker : public engine::Behaviour, public IStartup {
 public:
  void Startup() override;
  unsigned UpdatePhases() const override { return 0; }

  sdk::DependencyStatus DependencyStatus() const {
    return static_cast<sdk::DependencyStatus>(answer_->status.load(std::memory_order_acquire));
  }
  bool IsFinishedChecking() const { return answer_->finished.load(std::memory_order_acquire); }

 private:
  // Shared with the worker that answers, which may outlive this object.
  struct Answer {
    std::atomic<int> status{static_cast<int>(sdk::DependencyStatus::UnavailableOther)};
    std::atomic<bool> finished{false};
  };
  std::shared_ptr<Answer> answer_ = std::make_shared<Answer>();
};
