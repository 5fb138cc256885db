#pragma once
// Runs the game with no window: a simulated clock of whole frames (1/60 s unless the game sets
// another target frame rate), no audio device, and a scripted pointer. Deterministic: the same
// script and seed give the same run.
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

// Drives the mouse button 0 and the first touch together, as a finger on a phone does. With a
// sink it hands each action to the sink instead (a window test turns them into SDL events).
class ScriptedPointer {
 public:
  enum class Action { Press, Move, Release };
  using Sink = std::function<void(Action, Vec2)>;
  void SetSink(Sink sink) { sink_ = std::move(sink); }
  void Press(Vec2 position);
  void MoveTo(Vec2 position);
  void Release();
  bool pressed() const { return pressed_; }
  Vec2 position() const { return position_; }

 private:
  bool pressed_ = false;
  Vec2 position_{0, 0};
  Sink sink_;
};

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
