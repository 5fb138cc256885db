#pragma once
// An SDL window with an OpenGL 3.3 core context and the renderer on it. With no display (no
// DISPLAY or WAYLAND_DISPLAY and no SDL_VIDEODRIVER chosen) SDL's "offscreen" driver is used,
// which gives a real GL context through EGL: screenshots work on machines without a screen.
#include <memory>
#include <string>

#include "engine/render/DrawList2D.h"
#include "engine/render/Renderer.h"

struct SDL_Window;

namespace engine {

struct GlWindowOptions {
  int width = 540;
  int height = 960;
  std::string title = "tiltrun";
  bool visible = true;
  bool resizable = true;
  bool highDpi = true;
  // Use the offscreen driver even when a display is there (headless screenshots).
  bool forceOffscreen = false;
};

class GlWindow {
 public:
  GlWindow();
  ~GlWindow();
  GlWindow(const GlWindow&) = delete;
  GlWindow& operator=(const GlWindow&) = delete;

  bool Open(const GlWindowOptions& options, std::string* error);
  void Close();
  bool isOpen() const { return window_ != nullptr; }

  // Draws the scene and the UI at the drawable size (and sets Screen to it).
  void DrawFrame();
  // Shows the drawn frame in the window.
  void Present();
  // Makes a window opened hidden visible (after its first frame is drawn, so it never shows empty).
  void Show();

  Renderer& renderer() { return renderer_; }
  SDL_Window* sdlWindow() const { return window_; }
  void DrawableSize(int* w, int* h) const;
  void WindowSize(int* w, int* h) const;
  const std::string& videoDriver() const { return driver_; }

 private:
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  Renderer renderer_;
  DrawList2D ui_;
  std::string driver_;
};

}  // namespace engine
