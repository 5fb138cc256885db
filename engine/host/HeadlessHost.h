#pragma once
// Runs the game with no window: a simulated clock of whole frames (1/60 s unless the game sets
// another target frame rate), no audio device, and a scripted pointer. Deterministic: the same
// script and seed give the same run.
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/ScriptedPointer.h"

namespace engine {

class HeadlessHost {
 public:
  HeadlessHost();
  ~HeadlessHost();

  ScriptedPointer& pointer() { return pointer_; }
  // Runs before frame `frame` (1-based frame count as Time::frameCount() will read).
  void At(int64_t frame, std::function<void()> action);
  // Runs before every frame.
  void EveryFrame(std::function<void()> action);

  void RunFrames(int64_t count);
  // Runs until `done` returns true or `maxFrames` have run; true when it became true.
  bool RunUntil(const std::function<bool()>& done, int64_t maxFrames);
  int64_t ticksPerFrame() const;
  // One frame of `ticks` instead of the simulated frame length: for tests that play a window's
  // frame clock (engine/host/FrameClock.h) against a simulated sound card.
  void RunFrameOf(int64_t ticks);

 private:
  void OneFrame();
  ScriptedPointer pointer_;
  std::multimap<int64_t, std::function<void()>> scheduled_;
  std::vector<std::function<void()>> everyFrame_;
};

}  // namespace engine
