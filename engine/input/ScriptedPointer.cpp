/*
 * Turns each scripted press, move and release into mouse and finger 0 feeds of Input, or hands it
 * to the sink alone when one is set.
 */
#include "engine/input/ScriptedPointer.h"

#include "engine/input/Input.h"

namespace engine {

void ScriptedPointer::Press(Vec2 p) {
  position_ = p;
  pressed_ = true;
  if (sink_) return sink_(Action::Press, p);
  Input::FeedMouseMove(p);
  Input::FeedMouseButton(0, true);
  Input::FeedTouch(0, TouchPhase::Began, p);
}

void ScriptedPointer::MoveTo(Vec2 p) {
  position_ = p;
  if (sink_) return sink_(Action::Move, p);
  Input::FeedMouseMove(p);
  if (pressed_) Input::FeedTouch(0, TouchPhase::Moved, p);
}

void ScriptedPointer::Release() {
  // A release with no press before it reaches neither Input nor the sink.
  if (!pressed_) return;
  pressed_ = false;
  if (sink_) return sink_(Action::Release, position_);
  Input::FeedMouseButton(0, false);
  Input::FeedTouch(0, TouchPhase::Ended, position_);
}

}  // namespace engine
