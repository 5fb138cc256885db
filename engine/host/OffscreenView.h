#pragma once
// Drawing for the headless host: a hidden GL surface (SDL's offscreen driver, no display needed)
// that draws every frame at FrameStage::Render, so a headless run can be looked at:
//   HeadlessHost host; OffscreenView view;
//   if (view.Open(540, 960, &err)) { host.RunFrames(120); view.SaveScreenshot("run.png", &err); }
// While it is open, Screen has its size.
#include <string>

#include "engine/host/GlWindow.h"

namespace engine {

class OffscreenView {
 public:
  OffscreenView();
  ~OffscreenView();
  OffscreenView(const OffscreenView&) = delete;
  OffscreenView& operator=(const OffscreenView&) = delete;

  bool Open(int width, int height, std::string* error);
  void Close();
  bool isOpen() const { return window_.isOpen(); }

  // Draws the current state now (without running a frame).
  void RenderNow();
  // Whether every frame is drawn (the default); off, frames run undrawn until RenderNow, so a
  // test can play a long stretch quickly and draw only the moments it looks at.
  void SetDrawEveryFrame(bool on) { drawEveryFrame_ = on; }
  // The last frame drawn.
  Pixels Capture() const;
  bool SaveScreenshot(const std::string& path, std::string* error) const;
  const RenderStats& stats() { return window_.renderer().stats(); }
  Renderer& renderer() { return window_.renderer(); }

 private:
  GlWindow window_;
  bool drawEveryFrame_ = true;
};

}  // namespace engine
