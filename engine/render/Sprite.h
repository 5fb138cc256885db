#pragma once
// A rectangle of a texture, for UI images.
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace engine {

struct Sprite {
  std::string name;
  std::shared_ptr<Texture> texture;
  // Pixel rectangle inside the texture: x, y from the top left, width, height.
  Vec4 rect{0, 0, 0, 0};
  Vec2 pivot{0.5f, 0.5f};
  // Nine-slice borders in pixels: left, bottom, right, top.
  Vec4 border{0, 0, 0, 0};
};

}  // namespace engine
