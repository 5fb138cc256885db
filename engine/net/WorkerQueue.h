#pragma once
// One background thread that runs posted jobs in order. The net layer's CPU work after a
// transfer (decoding a downloaded clip) runs here so the frame loop never waits for it. Where
// there are no threads (the web build) the jobs of every queue run in order on the main loop
// instead, from RunAllDue, one frame's share at a time.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace engine {

class WorkerQueue {
 public:
  WorkerQueue();
  // Finishes the running job, drops the queued ones and joins the thread.
  ~WorkerQueue();
  WorkerQueue(const WorkerQueue&) = delete;
  WorkerQueue& operator=(const WorkerQueue&) = delete;

  // The thread starts with the first job, so a process that never posts one has no extra thread.
  void Post(std::function<void()> job);
  // Without threads: runs the queues' jobs, at least one and more while they took under kSliceMs
  // in all; the net pump calls it every frame. With threads: nothing (each queue's thread runs them).
  static void RunAllDue();
  static constexpr double kSliceMs = 8.0;

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace engine
