#pragma once
// Runs the game in a window: a portrait window (540 x 960 unless told, resizable, high-DPI
// aware), one FrameLoop::Step per frame at the target frame rate (60 unless the game sets one),
// each step as long as FrameClock says (the song's heard position leads while the song plays),
// SDL mouse and touch fed into Input (a finger also drives mouse button 0, as on a phone), and
// OnApplicationPause(true/false) when the window loses or regains focus or is minimised and
// restored. With no display it runs on SDL's offscreen driver, which is what screenshots use.
//
//   SdlHostOptions o;
//   o.screenshotPath = "shot.png"; o.screenshotFrame = 120;   // tiltrun --screenshot shot.png --frames 120
//   return SdlHost::Run(o);
// With a screenshot path the host draws frames of exactly 1/60 s (the same frames a headless run
// makes), writes the PNG of frame `screenshotFrame` and returns.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/Renderer.h"

namespace engine {

struct SdlHostOptions {
  int width = 540;
  int height = 960;
  std::string title = "tiltrun";
  // Write a PNG of frame `screenshotFrame` (1 is the first frame) and stop.
  std::string screenshotPath;
  int64_t screenshotFrame = 1;
  // Stop after this many frames (0: when the window closes).
  int64_t maxFrames = 0;
  // Frames of exactly one target-frame-rate step instead of the measured time.
  bool fixedStep = false;
  // Runs before every frame, after the window's events were read (tools and tests).
  std::function<void()> beforeFrame;
  // Runs with Run's result when the run is over, before Run returns. In the web build Run never
  // returns (the page's animation frames run the game, and a page does not close): what follows
  // the run goes here, and the game then goes on without `beforeFrame`.
  std::function<void(int result)> onEnd;
};

class SdlHost {
 public:
  // Opens the window and runs until it closes, RequestQuit is called or a stop condition of the
  // options is met. 0 on success; 1 when the window cannot be opened or the screenshot cannot be
  // written (the reason is logged). In the web build it does not return (see `onEnd`).
  static int Run(const SdlHostOptions& options);
  static void RequestQuit();
  // Figures of the last frame drawn (draw calls, instances).
  static const RenderStats& lastFrameStats();
  // What each frame since the last call cost, in milliseconds (its step, drawing and presenting;
  // in a page the GPU's share may land in a later frame), at most the last 65,536.
  static std::vector<float> TakeFrameCosts();

 private:
  struct Session;
};

}  // namespace engine
