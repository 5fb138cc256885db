/*
 * Passes work from any thread to the main thread through a locked first-in, first-out queue.
 * QueueOnMainThread appends, and Update drains the queue through HandleTasks.
 */
#include "game/services/core/DoOnMainThread.h"

#include <exception>
#include <string>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

TILTRUN_COMPONENT(DoOnMainThread);

std::mutex& DoOnMainThread::Lock() {
  // A function-local static is built on first use, thread-safely, so queueing works even during
  // static initialisation.
  static std::mutex m;
  return m;
}

std::deque<DoOnMainThread::Task>& DoOnMainThread::Tasks() {
  static std::deque<Task> q;
  return q;
}

void DoOnMainThread::QueueOnMainThread(Task task) {
  std::lock_guard<std::mutex> hold(Lock());
  Tasks().push_back(std::move(task));
}

size_t DoOnMainThread::Pending() {
  std::lock_guard<std::mutex> hold(Lock());
  return Tasks().size();
}

void DoOnMainThread::DropAll() {
  std::lock_guard<std::mutex> hold(Lock());
  Tasks().clear();
}

void DoOnMainThread::HandleTasks() {
  for (;;) {
    Task task;
    {
      std::lock_guard<std::mutex> hold(Lock());
      if (Tasks().empty()) return;
      task = std::move(Tasks().front());
      // Removed before it runs, so a task that throws is not tried again.
      Tasks().pop_front();
    }
    try {
      // An empty function is skipped, since calling it would throw and end the drain.
      if (task) task();
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("DoOnMainThread: a task failed: ") + e.what());
      return;
    } catch (...) {
      engine::Log::Error("DoOnMainThread: a task failed");
      return;
    }
  }
}

void DoOnMainThread::Start() { engine::Object::DontDestroyOnLoad(gameObject()); }
