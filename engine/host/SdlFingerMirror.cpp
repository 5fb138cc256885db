/*
 * Compares a scripted finger with the position and button state it last reported, and pushes the
 * difference into SDL's event queue for the current GL window.
 */
#include "engine/host/SdlFingerMirror.h"

#include <SDL2/SDL.h>

namespace engine {

void SdlFingerMirror::Sync(const ScriptedPointer& finger) {
  SDL_Window* win = SDL_GL_GetCurrentWindow();
  if (!win) return;
  int ww = 0, wh = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(win, &ww, &wh);
  SDL_GL_GetDrawableSize(win, &dw, &dh);
  if (dw <= 0 || dh <= 0) return;
  // Screen pixels count up from the bottom of the drawable; window points down from the top.
  Vec2 p = finger.position();
  // With a 1080 x 1920 drawable in a 540 x 960 window, (270, 480) becomes x = 270 * 540 / 1080 =
  // 135 and y = (1920 - 480) * 960 / 1920 = 720.
  int x = static_cast<int>(p.x * ww / dw), y = static_cast<int>((dh - p.y) * wh / dh);
  Uint32 id = SDL_GetWindowID(win);
  if (x != x_ || y != y_) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = id;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = x - x_;
    e.motion.yrel = y - y_;
    e.motion.state = down_ ? SDL_BUTTON_LMASK : 0;
    SDL_PushEvent(&e);
    x_ = x, y_ = y;
  }
  // Comes after the motion, so a press arrives with the pointer already in place.
  if (finger.pressed() != down_) {
    down_ = finger.pressed();
    SDL_Event e{};
    e.type = down_ ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = id;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down_ ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
  }
}

}  // namespace engine
