#pragma once
// One background thread that runs posted jobs in order. The net layer's CPU work after a
// transfer (decoding a downloaded clip) runs here so the frame loop never waits for it.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace engine {

class WorkerQueue {
 public:
  WorkerQueue() = default;
  // Finishes the running job, drops the queued ones and joins the thread.
  ~WorkerQueue();
  WorkerQueue(const WorkerQueue&) = delete;
  WorkerQueue& operator=(const WorkerQueue&) = delete;

  // The thread starts with the first job, so a process that never posts one has no extra thread.
  void Post(std::function<void()> job);

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace engine
