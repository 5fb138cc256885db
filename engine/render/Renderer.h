#pragma once
// The OpenGL 3.3 renderer. Needs a current GL context (GlContext makes one). Each frame:
//   RenderScene  - for every enabled camera: clear, the meshes of all enabled MeshRenderers
//                  batched by (mesh, material) and drawn instanced (opaque first, then the sky
//                  of RenderSettings where nothing covers it, then transparent meshes), lit by
//                  Light::main() plus the ambient colour, fogged by
//                  RenderSettings (per vertex; instances too big for that apart, per pixel,
//                  after the rest of the opaque scene); then particle systems as camera-facing
//                  quads
//   Draw2D       - a DrawList2D (the UI) on top, in pixels
//   RenderScene(true) - then the cameras marked overUI, over the UI (a menu's 3D figure)
// A camera draws only the renderers and particle systems on the layers of its cullingMask.
// Everything is drawn into the renderer's own frame buffer; Present copies it to the window and
// ReadPixels reads it back (screenshots), so a hidden or offscreen window gives the same image.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/DrawList2D.h"

namespace engine {

struct RenderStats {
  int drawCalls = 0;
  int batches = 0;
  int instances = 0;        // mesh instances drawn (after culling)
  int culled = 0;           // mesh instances outside every camera's view
  long long triangles = 0;  // triangles submitted (mesh triangles times instances, the sky as one)
  int particles = 0;
};

// Pixels read back from the frame, rows top to bottom, RGBA8.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  // Pixel at x, y from the bottom left (as screen coordinates go).
  const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(height - 1 - y) * width + x) * 4]; }
};

bool WritePng(const Pixels& image, const std::string& path, std::string* error);

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Compiles shaders and makes buffers in the current context. False with `error` set on failure.
  bool Init(std::string* error);
  bool ready() const { return ready_; }

  // Starts a frame of this size in pixels (resizes the frame buffer when needed).
  void BeginFrame(int width, int height);
  // The cameras with overUI == `overUI`.
  void RenderScene(bool overUI = false);
  void Draw2D(const DrawList2D& list);
  // Copies the frame to the window's back buffer (the caller swaps).
  void Present(int windowWidth, int windowHeight);
  Pixels ReadPixels() const;
  // Waits until the GPU has finished the frame (timing).
  void Finish();

  const RenderStats& stats() const { return stats_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool ready_ = false;
  int width_ = 0, height_ = 0;
  RenderStats stats_;
};

}  // namespace engine
