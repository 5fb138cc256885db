#pragma once
// A pointer driven by code instead of a hand: the headless host's, and a bot's finger in a window.
#include <functional>
#include <utility>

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

}  // namespace engine
