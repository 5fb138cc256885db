#pragma once
// One frame, the same for every host:
//   input -> frame-start systems (web requests, audio) -> fixed steps for the elapsed time
//   (each: FixedUpdate of every behaviour, then physics and trigger events) -> Update ->
//   routines resume -> tweens -> LateUpdate -> render -> end of frame (deferred destroys,
//   scene loads, preference writes).
// Engine modules plug their per-frame work in as systems at a stage.
#include <cstdint>
#include <functional>
#include <string>

namespace engine {

enum class FrameStage { FrameStart, AfterFixedStep, AfterRoutines, Render, EndOfFrame };

class FrameLoop {
 public:
  using System = std::function<void()>;
  static void AddSystem(FrameStage stage, std::string name, System system);
  static bool HasSystem(const std::string& name);
  static void RemoveSystem(const std::string& name);
  // Runs one frame that advances the game clock by deltaTicks; `render` false skips the Render
  // stage (a frame nobody will see).
  static void Step(int64_t deltaTicks, bool render = true);
  // Runs `deltaTicks` of game time as one shown frame: a step longer than maxFrameTicks is cut
  // into equal frames of at most that, each with its fixed steps, Update, routines, tweens and
  // end of frame, so a long step skips nothing (a trigger crossed, a timed wait, a tween's end);
  // only the last is drawn.
  static void Advance(int64_t deltaTicks, int64_t maxFrameTicks);
  // Frames run so far.
  static int64_t frames();
};

}  // namespace engine
