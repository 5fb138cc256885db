#pragma once
// Packs drawn sprites into one texture (shelves, tallest first, a transparent gap between them)
// and writes "<name>.png" with "<name>.json", the description the game's sprite loader reads:
//   {"sprites": {"play": {"rect": [x, y, w, h], "border": [l, b, r, t], "pivot": [x, y]}}}
// rect is in pixels from the top left; border in pixels; pivot 0..1 from the bottom left.
#include <array>
#include <string>
#include <vector>

#include "tools/atlasgen/Raster.h"

namespace atlasgen {

struct SpriteImage {
  std::string name;
  Canvas canvas;
  std::array<int, 4> border{0, 0, 0, 0};
  std::array<double, 2> pivot{0.5, 0.5};
};

struct PackedSprite {
  std::string name;
  int x = 0, y = 0, w = 0, h = 0;
};

class AtlasBuilder {
 public:
  explicit AtlasBuilder(int width = 1024, int padding = 4) : width_(width), padding_(padding) {}
  void Add(SpriteImage sprite) { sprites_.push_back(std::move(sprite)); }
  // Packs and writes both files into `folder`. False with `error` set when it cannot.
  bool Write(const std::string& folder, const std::string& name, std::string* error);
  const std::vector<PackedSprite>& packed() const { return packed_; }
  int height() const { return height_; }

 private:
  void Pack();
  int width_, padding_;
  int height_ = 0;
  std::vector<SpriteImage> sprites_;
  std::vector<PackedSprite> packed_;
};

}  // namespace atlasgen
