/*
 * Runs coroutines as routines that pause on a wait and are polled until it is over. Each awaiter
 * writes what it waits for into the promise's `wait`; Step tests that wait, clears it and resumes
 * the body up to its next one. Start enters a shared state in one static list and takes the first
 * step at once, and ResumeAll steps the listed entries again. Stopping only sets a flag, and the
 * entry leaves the list at the end of a ResumeAll.
 */
#include "engine/routine/Routine.h"

#include <exception>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

// Shared by the scheduler's list and the Coroutine handles, so a kept handle can still report on a
// routine that has left the list. It also holds the routine, and with it the frame.
struct Coroutine::State {
  ObjRef<Behaviour> host;
  Routine routine;
  std::string name;
  bool stopped = false;
  bool done = false;
};

namespace {

std::vector<std::shared_ptr<Coroutine::State>>& List() {
  static std::vector<std::shared_ptr<Coroutine::State>> list;
  return list;
}

// Resumes the frame when its wait is over; true once the routine has ended.
bool Step(const std::shared_ptr<RoutineFrame>& keep) {
  RoutineFrame* f = keep.get();
  if (f->finished) return true;
  // Resuming a coroutine that is not suspended is undefined, so a body that leads back to its own
  // frame is turned away here.
  if (f->running) return false;
  RoutineWait& w = f->handle.promise().wait;
  switch (w.kind) {
    case RoutineWait::Child: {
      std::shared_ptr<RoutineFrame> child = w.child;
      // Only the outermost routine is in the list; nested ones are stepped through their parent.
      // When the child ends, the parent resumes within this same call.
      if (!Step(child)) return false;
      break;
    }
    case RoutineWait::Frames:
      if (Time::frameCount() <= w.untilFrame) return false;
      break;
    case RoutineWait::Ticks:
      // Both tests must pass, so a wait of 0 seconds begun on frame 10 still resumes no earlier
      // than frame 11.
      if (Time::frameCount() <= w.untilFrame || Time::frameTicks() < w.untilTick) return false;
      break;
    case RoutineWait::Condition:
      if (w.condition && !w.condition()) return false;
      break;
    case RoutineWait::None:
      break;
  }
  // Cleared before resuming, because the body writes its next wait into this same object; clearing
  // afterwards would erase it.
  w = RoutineWait{};
  f->running = true;
  f->handle.resume();
  f->running = false;
  return f->finished;
}

}  // namespace

// The frame owns the handle while the promise points back with a raw pointer, which avoids an
// ownership cycle. The body has not run yet, as the initial suspend holds it until the first Step.
Routine Routine::promise_type::get_return_object() {
  auto frame = std::make_shared<RoutineFrame>();
  frame->handle = Handle::from_promise(*this);
  this->frame = frame.get();
  return Routine(frame);
}

// Suspending at the end keeps the promise alive until ~RoutineFrame destroys it, and lets Step
// read `finished` after resume returns.
coro::suspend_always Routine::promise_type::final_suspend() noexcept {
  if (frame) frame->finished = true;
  return {};
}

// The exception ends here: the routine then reaches its final suspend and counts as finished, so
// an awaiting parent carries on as after a normal end.
void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Error(std::string("routine failed: ") + e.what());
  } catch (...) {
    Log::Error("routine failed with an unknown error");
  }
}

RoutineFrame::~RoutineFrame() {
  if (handle) handle.destroy();
}

bool Routine::done() const { return !frame_ || frame_->finished; }

bool Routine::Awaiter::await_ready() {
  if (!child) return true;
  // The child's first step is taken here; if it ends without waiting, the parent never suspends.
  return Step(child);
}

void Routine::Awaiter::await_suspend(coro::coroutine_handle<promise_type> h) {
  h.promise().wait.kind = RoutineWait::Child;
  h.promise().wait.child = child;
}

void WaitForSeconds::await_suspend(coro::coroutine_handle<Routine::promise_type> h) const {
  auto& w = h.promise().wait;
  w.kind = RoutineWait::Ticks;
  w.untilFrame = Time::frameCount();
  w.untilTick = Time::frameTicks() + Time::SecondsToTicks(seconds);
}

void NextFrame::await_suspend(coro::coroutine_handle<Routine::promise_type> h) const {
  auto& w = h.promise().wait;
  w.kind = RoutineWait::Frames;
  w.untilFrame = Time::frameCount();
}

void WaitUntil::await_suspend(coro::coroutine_handle<Routine::promise_type> h) {
  auto& w = h.promise().wait;
  w.kind = RoutineWait::Condition;
  w.condition = std::move(condition);
}

void WaitWhile::await_suspend(coro::coroutine_handle<Routine::promise_type> h) {
  auto& w = h.promise().wait;
  w.kind = RoutineWait::Condition;
  w.condition = [c = std::move(condition)]() { return !c(); };
}

bool Coroutine::IsDone() const { return !state_ || state_->done || state_->stopped; }

const std::string& Coroutine::name() const {
  static const std::string empty;
  return state_ ? state_->name : empty;
}

Coroutine RoutineScheduler::Start(Behaviour* host, Routine routine, std::string name) {
  if (!host || !routine.valid()) return {};
  GameObject* go = host->gameObject();
  if (!go || !go->activeInHierarchy() || host->IsDestroying()) {
    Log::Error("Coroutine couldn't be started because the game object '" + (go ? go->name : std::string("?")) +
               "' is inactive!");
    return {};
  }
  auto frame = routine.frame();
  // A fresh routine shows none of these signs. Without the test, two list entries could drive one
  // frame.
  if (frame->finished || frame->handle.promise().wait.kind != RoutineWait::None || frame->running) {
    Log::Error("StartCoroutine: routine " + name + " was already started");
    return {};
  }
  auto state = std::make_shared<Coroutine::State>();
  state->host = host;
  state->routine = std::move(routine);
  state->name = std::move(name);
  // Listed before the first step, so the body can already be stopped by name or host during that
  // step.
  List().push_back(state);
  if (Step(frame)) state->done = true;
  return Coroutine(state);
}

void RoutineScheduler::Stop(const Coroutine& c) {
  if (c.state()) c.state()->stopped = true;
}

void RoutineScheduler::Stop(Behaviour* host, const Routine& routine) {
  for (auto& s : List())
    if (s->host.get() == host && s->routine.id() == routine.id()) s->stopped = true;
}

void RoutineScheduler::Stop(Behaviour* host, const std::string& name) {
  for (auto& s : List())
    if (s->host.get() == host && s->name == name) s->stopped = true;
}

void RoutineScheduler::StopAll(Behaviour* host) {
  for (auto& s : List())
    if (s->host.get() == host) s->stopped = true;
}

void RoutineScheduler::ResumeAll() {
  // Bodies may start routines and so grow the list, which would break iteration over it. New
  // entries have already run to their first wait and are not stepped in this pass.
  std::vector<std::shared_ptr<Coroutine::State>> snapshot = List();
  for (auto& s : snapshot) {
    // Tested at each turn, since a routine stepped earlier in this pass may have stopped this one.
    if (s->stopped || s->done) continue;
    if (!s->host) {
      s->stopped = true;
      continue;
    }
    std::shared_ptr<RoutineFrame> frame = s->routine.frame();
    if (Step(frame)) s->done = true;
  }
  // Dropping a stopped routine destroys its frame, unless it is executing right now.
  std::erase_if(List(), [](auto& s) { return (s->stopped || s->done) && !s->routine.frame()->running; });
}

size_t RoutineScheduler::runningCount() {
  size_t n = 0;
  for (auto& s : List())
    if (!s->stopped && !s->done) ++n;
  return n;
}

void RoutineScheduler::Clear() { List().clear(); }

void StopRoutinesOf(Behaviour* host) { RoutineScheduler::StopAll(host); }

Coroutine Behaviour::StartCoroutine(Routine routine, std::string name) {
  return RoutineScheduler::Start(this, std::move(routine), std::move(name));
}
void Behaviour::StopCoroutine(const Coroutine& handle) { RoutineScheduler::Stop(handle); }
void Behaviour::StopCoroutine(const Routine& routine) { RoutineScheduler::Stop(this, routine); }
void Behaviour::StopCoroutine(const std::string& name) { RoutineScheduler::Stop(this, name); }
void Behaviour::StopAllCoroutines() { RoutineScheduler::StopAll(this); }

}  // namespace engine
