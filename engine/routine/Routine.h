#pragma once
// Resumable routines on a host behaviour, written as C++20 coroutines:
//
//   Routine Blink(ObjRef<GameObject> go) {
//     co_await WaitForSeconds(0.5f);
//     go->SetActive(false);
//     co_await NextFrame();
//   }
//   Coroutine handle = behaviour->StartCoroutine(Blink(go), "Blink");
//
// A routine runs at once up to its first wait, then resumes once per frame after Update when its
// wait is over. It ends with its host: destroying or deactivating the host's object stops it.
// Waits: WaitForSeconds (game time, ends on the first frame at or past the end), NextFrame,
// WaitUntil/WaitWhile (a condition polled each frame), another Routine (run nested, inline),
// a Coroutine handle (wait until it ends), or anything with `bool IsDone() const`.
//
// g++ 12: never put co_await inside a braced initialiser; await into a named local first.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/routine/Coroutine.h"

namespace engine {

class Behaviour;
struct RoutineFrame;

class Routine {
 public:
  struct promise_type;
  using Handle = coro::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(std::shared_ptr<RoutineFrame> frame) : frame_(std::move(frame)) {}

  bool valid() const { return frame_ != nullptr; }
  bool done() const;
  // Identity of the routine object, shared by every copy.
  const RoutineFrame* id() const { return frame_.get(); }
  const std::shared_ptr<RoutineFrame>& frame() const { return frame_; }

  // Awaiting a routine runs it nested: it starts at once and the caller resumes when it ends.
  struct Awaiter {
    std::shared_ptr<RoutineFrame> child;
    bool await_ready();
    void await_suspend(coro::coroutine_handle<promise_type> h);
    void await_resume() {}
  };
  Awaiter operator co_await() const { return Awaiter{frame_}; }

 private:
  std::shared_ptr<RoutineFrame> frame_;
};

// The wait a suspended routine is under. Polled once per frame by the scheduler.
struct RoutineWait {
  enum Kind { None, Frames, Ticks, Condition, Child } kind = None;
  int64_t untilFrame = 0;  // resume on a frame > this (NextFrame) / first frame at or past untilTick
  int64_t untilTick = 0;
  std::function<bool()> condition;
  std::shared_ptr<RoutineFrame> child;
};

struct Routine::promise_type {
  RoutineFrame* frame = nullptr;
  RoutineWait wait;
  Routine get_return_object();
  coro::suspend_always initial_suspend() noexcept { return {}; }
  coro::suspend_always final_suspend() noexcept;
  void return_void() {}
  void unhandled_exception();
};

struct RoutineFrame {
  Routine::Handle handle;
  bool finished = false;
  bool running = false;
  ~RoutineFrame();
};

// --- waits -------------------------------------------------------------------------------------

struct WaitForSeconds {
  explicit WaitForSeconds(float s) : seconds(s) {}
  float seconds;
  bool await_ready() const { return false; }
  void await_suspend(coro::coroutine_handle<Routine::promise_type> h) const;
  void await_resume() const {}
};

struct NextFrame {
  bool await_ready() const { return false; }
  void await_suspend(coro::coroutine_handle<Routine::promise_type> h) const;
  void await_resume() const {}
};

struct WaitUntil {
  explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
  std::function<bool()> condition;
  bool await_ready() const { return condition(); }
  void await_suspend(coro::coroutine_handle<Routine::promise_type> h);
  void await_resume() const {}
};

struct WaitWhile {
  explicit WaitWhile(std::function<bool()> c) : condition(std::move(c)) {}
  std::function<bool()> condition;
  bool await_ready() const { return !condition(); }
  void await_suspend(coro::coroutine_handle<Routine::promise_type> h);
  void await_resume() const {}
};

// A started routine, as returned by StartCoroutine. Awaitable: waits until it ends.
class Coroutine {
 public:
  struct State;
  Coroutine() = default;
  explicit Coroutine(std::shared_ptr<State> s) : state_(std::move(s)) {}
  bool valid() const { return state_ != nullptr; }
  bool IsDone() const;
  const std::string& name() const;
  const std::shared_ptr<State>& state() const { return state_; }
  bool operator==(const Coroutine& o) const { return state_ == o.state_; }

 private:
  std::shared_ptr<State> state_;
};

// Anything with IsDone() can be awaited; it is polled once per frame.
template <class T>
concept PolledWait = requires(const T& t) {
  { t.IsDone() } -> std::convertible_to<bool>;
};

template <PolledWait T>
struct PolledAwaiter {
  T target;
  bool await_ready() const { return target.IsDone(); }
  void await_suspend(coro::coroutine_handle<Routine::promise_type> h) {
    h.promise().wait.kind = RoutineWait::Condition;
    h.promise().wait.condition = [t = target]() { return t.IsDone(); };
  }
  void await_resume() const {}
};

template <PolledWait T>
PolledAwaiter<T> operator co_await(T t) {
  return PolledAwaiter<T>{std::move(t)};
}

// --- the scheduler -----------------------------------------------------------------------------

class RoutineScheduler {
 public:
  static Coroutine Start(Behaviour* host, Routine routine, std::string name);
  static void Stop(const Coroutine& c);
  static void Stop(Behaviour* host, const Routine& routine);
  static void Stop(Behaviour* host, const std::string& name);
  static void StopAll(Behaviour* host);
  // Resumes every routine whose wait is over. Called by the frame loop after Update.
  static void ResumeAll();
  static size_t runningCount();
  static void Clear();
};

// Used by the object lifecycle: a deactivated or destroyed host stops its routines.
void StopRoutinesOf(Behaviour* host);

}  // namespace engine
