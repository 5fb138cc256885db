#pragma once
// Taps on-screen controls the way a finger does, through the pointer the host reads: press at
// the middle of the control, hold a few frames without moving, lift. A control can be tapped
// only where a person could: it is on screen, and nothing is drawn over its middle that takes
// the touch first.
#include <functional>
#include <optional>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

// Press, move and lift, as the host takes them (a scripted pointer headless, SDL events in a
// window).
struct PointerPort {
  std::function<void(engine::Vec2)> press, move;
  std::function<void()> release;
  std::function<bool()> pressed;
  std::function<engine::Vec2()> position;
};

// The screen point a person would tap to hit `control`, or none when it is hidden, off screen
// or covered there.
std::optional<engine::Vec2> TapPoint(engine::GameObject* control);
// The control at `path` under a window's object, when it is active in the hierarchy.
engine::GameObject* FindActive(engine::GameObject* root, const std::string& path);

class UiTapper {
 public:
  explicit UiTapper(PointerPort port) : port_(std::move(port)) {}
  // Starts a tap; false when the control cannot be tapped now.
  bool Tap(engine::GameObject* control);
  // A tap anywhere (the run starts on one), at a screen point.
  void TapAt(engine::Vec2 point);
  // Call once before every frame; true while a tap is under way.
  bool Step();
  bool busy() const { return frames_ > 0; }
  PointerPort& port() { return port_; }

 private:
  PointerPort port_;
  int frames_ = 0;
};
