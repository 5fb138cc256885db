/*
 * Runs each queue's jobs one by one in posting order. With threads, Post wakes the queue's own
 * thread, which takes jobs in Run under mutex_; without them, Post only stores the job and
 * RunAllDue finds it through the list of live queues.
 */
#include "engine/net/WorkerQueue.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/core/Platform.h"

namespace engine {
namespace {
// The queues whose jobs the main loop runs (no threads).
std::vector<WorkerQueue*>& Queues() {
  static std::vector<WorkerQueue*> queues;
  return queues;
}
}  // namespace

WorkerQueue::WorkerQueue() {
  if constexpr (!platform::kThreads) Queues().push_back(this);
}

WorkerQueue::~WorkerQueue() {
  if constexpr (!platform::kThreads) std::erase(Queues(), this);
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void WorkerQueue::Post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    if constexpr (!platform::kThreads) return;
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  }
  wake_.notify_one();
}

void WorkerQueue::RunAllDue() {
  if constexpr (platform::kThreads) return;
  const auto start = std::chrono::steady_clock::now();
  for (bool ran = true; ran;) {
    ran = false;
    // A job may make or drop queues: the list is read afresh after each.
    for (std::size_t i = 0; i < Queues().size(); ++i) {
      WorkerQueue* q = Queues()[i];
      if (q->jobs_.empty()) continue;
      // Moved out and popped before it runs, because the job may post to this queue or destroy it;
      // q is not used afterwards.
      std::function<void()> job = std::move(q->jobs_.front());
      q->jobs_.pop_front();
      job();
      job = nullptr;
      ran = true;
      if (std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() >= kSliceMs)
        return;
      // Restarts the scan at the first queue, so a later queue gets its turn only once those
      // before it are empty.
      break;
    }
  }
}

void WorkerQueue::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (stopping_) return;
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    // Unlocked while the job runs, so Post never waits for a job and a job may itself post.
    lock.unlock();
    job();
    job = nullptr;  // release what the job holds before waiting again
    lock.lock();
  }
}

}  // namespace engine
