#pragma once
// The size of what the game draws into, in pixels. The window host sets it from the drawable
// size; headless runs keep the default 540 x 960 portrait (or what a test sets).
namespace engine {

class Screen {
 public:
  static int width();
  static int height();
  static void SetSize(int width, int height);
  static void Reset();  // back to 540 x 960
};

}  // namespace engine
