#pragma once
// A person's mouse in a real SDL window for tests: pushes a left-button press, release or drag
// motion at (x, y) onto SDL's event queue, where the host reads it like any other event.
#include <SDL2/SDL.h>

namespace testsupport {

inline void PushMouse(Uint32 type, int x, int y, int xrel = 0) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = xrel;
    e.motion.state = SDL_BUTTON_LMASK;
  } else {
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
  }
  SDL_PushEvent(&e);
}

}  // namespace testsupport
