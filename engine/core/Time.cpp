/*
 * Keeps one process-wide game clock in integer ticks and derives seconds from it. BeginFrame moves
 * the frame clock forward; the loop then calls NextFixedStep until it returns false, which lets
 * the fixed clock catch up without passing the frame clock. While a fixed step runs, the time and
 * delta readers switch to the fixed clock.
 */
#include "engine/core/Time.h"

#include <chrono>
#include <cmath>

namespace engine {
namespace {

struct Clock {
  int64_t frameTicks = 0;
  int64_t fixedTicks = 0;
  int64_t deltaTicks = 0;
  int64_t fixedDelta = Time::kTicksPerSecond / 50;
  int64_t frames = 0;
  int64_t unscaledTicks = 0;
  bool inFixed = false;
  bool paused = false;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

Clock& C() {
  static Clock c;
  return c;
}

float Sec(int64_t t) { return static_cast<float>(Time::TicksToSeconds(t)); }

}  // namespace

float Time::deltaTime() { return C().inFixed ? Sec(C().fixedDelta) : Sec(C().deltaTicks); }
float Time::fixedDeltaTime() { return Sec(C().fixedDelta); }
float Time::time() { return Sec(ticks()); }
double Time::timeAsDouble() { return TicksToSeconds(ticks()); }
float Time::unscaledDeltaTime() { return Sec(C().unscaledTicks); }
void Time::SetPaused(bool paused) { C().paused = paused; }
bool Time::paused() { return C().paused; }
float Time::realtimeSinceStartup() {
  return std::chrono::duration<float>(std::chrono::steady_clock::now() - C().start).count();
}
int64_t Time::frameCount() { return C().frames; }
int64_t Time::ticks() { return C().inFixed ? C().fixedTicks : C().frameTicks; }
int64_t Time::frameTicks() { return C().frameTicks; }
int64_t Time::fixedTicks() { return C().fixedTicks; }
int64_t Time::deltaTicks() { return C().deltaTicks; }
bool Time::inFixedTimeStep() { return C().inFixed; }

int64_t Time::SecondsToTicks(double seconds) { return static_cast<int64_t>(std::llround(seconds * kTicksPerSecond)); }

void Time::BeginFrame(int64_t deltaTicks) {
  Clock& c = C();
  // Stored before the pause zeroes the step, so unscaled time keeps running.
  c.unscaledTicks = deltaTicks;
  if (c.paused) deltaTicks = 0;
  c.deltaTicks = deltaTicks;
  c.frameTicks += deltaTicks;
  c.frames += 1;
}

bool Time::NextFixedStep() {
  Clock& c = C();
  // At 7200 ticks per fixed step and 6000 per frame, the first frame runs no step. The second
  // reaches 12000 and runs one, to 7200; the remaining 4800 carry over.
  if (c.fixedTicks + c.fixedDelta > c.frameTicks) {
    c.inFixed = false;
    return false;
  }
  c.fixedTicks += c.fixedDelta;
  c.inFixed = true;
  return true;
}

void Time::EndFixedSteps() { C().inFixed = false; }
// A step of zero would keep NextFixedStep returning true forever.
void Time::SetFixedDeltaTicks(int64_t ticks) { C().fixedDelta = ticks > 0 ? ticks : 1; }
int64_t Time::fixedDeltaTicks() { return C().fixedDelta; }

// The configured fixed step survives; the pause flag is cleared and real time restarts from now.
void Time::Reset() {
  Clock& c = C();
  auto fixed = c.fixedDelta;
  c = Clock{};
  c.fixedDelta = fixed;
}

}  // namespace engine
