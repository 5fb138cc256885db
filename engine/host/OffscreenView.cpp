/*
 * Keeps a hidden GL window and, while it is open, registers its drawing as a Render system of the
 * frame loop, so that frames, RenderNow and the screenshot calls all work on the same surface.
 */
#include "engine/host/OffscreenView.h"

#include "engine/loop/FrameLoop.h"

namespace engine {

namespace {
constexpr const char* kSystem = "render.offscreen";
}

OffscreenView::OffscreenView() = default;
OffscreenView::~OffscreenView() { Close(); }

bool OffscreenView::Open(int width, int height, std::string* error) {
  GlWindowOptions o;
  o.width = width;
  o.height = height;
  o.visible = false;
  o.resizable = false;
  o.highDpi = false;
  o.forceOffscreen = true;
  if (!window_.Open(o, error)) return false;
  // The lambda captures this, so Close has to remove the system before the view goes away.
  FrameLoop::AddSystem(FrameStage::Render, kSystem, [this] {
    if (drawEveryFrame_) window_.DrawFrame();
  });
  return true;
}

void OffscreenView::Close() {
  // Lets the destructor run after an explicit Close without removing anything twice.
  if (!window_.isOpen()) return;
  FrameLoop::RemoveSystem(kSystem);
  window_.Close();
}

void OffscreenView::RenderNow() { window_.DrawFrame(); }

Pixels OffscreenView::Capture() const { return const_cast<GlWindow&>(window_).renderer().ReadPixels(); }

bool OffscreenView::SaveScreenshot(const std::string& path, std::string* error) const {
  if (!window_.isOpen()) {
    if (error) *error = "no view to take a screenshot of";
    return false;
  }
  return WritePng(Capture(), path, error);
}

}  // namespace engine
