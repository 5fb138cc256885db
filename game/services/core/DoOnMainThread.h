#pragma once
// The kit's main-thread queue: any thread queues a task, the service runs them on the main
// thread every frame, in queue order, one at a time. The queue belongs to the class, so tasks
// queued before the service exists wait for its first frame. The lock is held only to append
// or take one task, never while a task runs; a task queued during a drain runs in that drain.
#include <deque>
#include <functional>
#include <mutex>

#include "engine/core/Component.h"

class DoOnMainThread : public engine::Behaviour {
 public:
  using Task = std::function<void()>;
  static void QueueOnMainThread(Task task);
  // Runs queued tasks until the queue is empty. A task that throws ends this drain (logged);
  // the tasks behind it run at the next one.
  static void HandleTasks();
  static size_t Pending();
  // Forgets every queued task (tests start each case with an empty queue).
  static void DropAll();

  void Start() override;
  void Update() override { HandleTasks(); }
  unsigned UpdatePhases() const override { return kUsesUpdate; }

 private:
  static std::mutex& Lock();
  static std::deque<Task>& Tasks();
};
