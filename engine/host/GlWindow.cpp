/*
 * Opens an SDL window with a GL context and draws the engine's frames into it. Open picks the
 * video driver, sets the context attributes, makes window and context and then starts the
 * renderer, undoing the earlier steps if a later one fails. After that a host calls DrawFrame and
 * then Present for each frame; both measure the drawable anew, so a resize is picked up without an
 * event.
 */
#include "engine/host/GlWindow.h"

#include <SDL2/SDL.h>

#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/render/Screen.h"
#include "engine/ui/UIRenderer.h"

namespace engine {

namespace {
// A variable that is set but empty counts as no display.
bool HasDisplay() {
  if constexpr (platform::kWeb) return true;  // the page's canvas
  const char* d = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (d && *d) || (w && *w);
}
}  // namespace

GlWindow::GlWindow() = default;
GlWindow::~GlWindow() { Close(); }

bool GlWindow::Open(const GlWindowOptions& o, std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = what + ": " + SDL_GetError();
    Close();
    return false;
  };
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  // An SDL_VIDEODRIVER set by the user wins over the display check, but not over forceOffscreen.
  if (o.forceOffscreen || ((!chosen || !*chosen) && !HasDisplay())) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  // A finger is reported once, as a touch; the host makes the mouse from it itself.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
  SDL_ResetHint(SDL_HINT_VIDEODRIVER);  // a later window of this process chooses afresh
  if (!ok) return fail("cannot start SDL video");
  driver_ = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  // OpenGL 3.3 core on the desktop, OpenGL ES 3.0 (WebGL 2) in a page.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, platform::kWeb ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                      platform::kWeb ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  // SDL applies these attributes to windows and contexts made afterwards, so they have to stand
  // before SDL_CreateWindow.
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  Uint32 flags = SDL_WINDOW_OPENGL;
  flags |= o.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
  if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (o.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
  window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
  if (!window_) {
    // Close quits the subsystems only when window_ is set, so this path balances SDL_InitSubSystem
    // itself.
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return fail("cannot open a window");
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return fail(platform::kWeb ? "cannot make a WebGL 2 context" : "cannot make an OpenGL 3.3 context");
  }
  SDL_GL_MakeCurrent(window_, context_);
  std::string err;
  // The renderer supplies its own message, so `fail`, which appends SDL's, is not used.
  if (!renderer_.Init(&err)) {
    if (error) *error = err;
    Close();
    return false;
  }
  int w = 0, h = 0;
  DrawableSize(&w, &h);
  // Screen counts drawable pixels, not window units: a 540 by 960 window on a display scaled by 2
  // gives 1080 by 1920.
  Screen::SetSize(w, h);
  return true;
}

// May be called repeatedly, as each handle is nulled once released. The context goes before the
// window it was made for.
void GlWindow::Close() {
  if (context_) {
    SDL_GL_DeleteContext(context_);
    context_ = nullptr;
  }
  if (window_) {
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }
}

void GlWindow::DrawableSize(int* w, int* h) const {
  *w = *h = 0;
  if (window_) SDL_GL_GetDrawableSize(window_, w, h);
}

void GlWindow::WindowSize(int* w, int* h) const {
  *w = *h = 0;
  if (window_) SDL_GetWindowSize(window_, w, h);
}

void GlWindow::DrawFrame() {
  if (!window_) return;
  SDL_GL_MakeCurrent(window_, context_);
  int w = 0, h = 0;
  DrawableSize(&w, &h);
  Screen::SetSize(w, h);
  renderer_.BeginFrame(w, h);
  renderer_.RenderScene();
  // The UI list is rebuilt from nothing each frame; without the clear, the last frame's items
  // would remain in it.
  ui_.Clear();
  UIRenderer::Build(ui_);
  renderer_.Draw2D(ui_);
  renderer_.RenderScene(true);
}

void GlWindow::Show() {
  if (window_) SDL_ShowWindow(window_);
}

void GlWindow::Present() {
  if (!window_) return;
  int w = 0, h = 0;
  DrawableSize(&w, &h);
  renderer_.Present(w, h);
  SDL_GL_SwapWindow(window_);
}

}  // namespace engine
