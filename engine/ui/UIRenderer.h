#pragma once
// Turns every enabled canvas into triangles for the renderer, bottom canvas first.
#include "engine/render/DrawList2D.h"

namespace engine {

class UIRenderer {
 public:
  // Lays the canvases out for the current Screen size and puts their drawing in `out` (cleared
  // first).
  static void Build(DrawList2D& out);
};

}  // namespace engine
