#pragma once
// Game time. The clock counts integer ticks so that frame and fixed-step boundaries land exactly
// (120 frames of 1/60 s are 2 s, not 1.999999...). Seconds are derived from ticks.
#include <cstdint>

namespace engine {

class Time {
 public:
  static constexpr int64_t kTicksPerSecond = 360000;  // divisible by 30, 50, 60, 120, 144, 240

  static float deltaTime();       // this frame's step, or the fixed step inside FixedUpdate
  static float fixedDeltaTime();  // 0.02 s
  static float time();            // seconds at the start of this frame (fixed time in FixedUpdate)
  static double timeAsDouble();
  static float unscaledDeltaTime();
  static float realtimeSinceStartup();
  static int64_t frameCount();
  static int64_t ticks();       // game clock in ticks (fixed clock inside FixedUpdate)
  static int64_t frameTicks();  // the frame clock, also inside FixedUpdate
  static int64_t fixedTicks();  // the fixed clock: the time of the last fixed step begun
  static int64_t deltaTicks();  // this frame's step in ticks
  static bool inFixedTimeStep();
  // A paused game clock stands still: frames keep running (input, interface, drawing) but their
  // step is zero, so no fixed step, tween, timed wait or motion advances. unscaledDeltaTime keeps
  // the frame's real step.
  static void SetPaused(bool paused);
  static bool paused();

  static int64_t SecondsToTicks(double seconds);
  static double TicksToSeconds(int64_t ticks) { return static_cast<double>(ticks) / kTicksPerSecond; }

  // Frame loop side.
  static void BeginFrame(int64_t deltaTicks);
  static bool NextFixedStep();  // advances the fixed clock when a step is due; false when none
  static void EndFixedSteps();
  static void SetFixedDeltaTicks(int64_t ticks);
  static int64_t fixedDeltaTicks();
  static void Reset();
};

}  // namespace engine
