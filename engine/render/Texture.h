#pragma once
// Pixels in memory (RGBA, 8 bits a channel, rows top to bottom). The renderer uploads them once.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

struct Texture {
  std::string path;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  // Makes `rgba`, for a texture whose pixels can be had again at any time (an image file's,
  // decoded; the sky's, painted): they are made when first wanted, and once the graphics card
  // holds them the renderer lets them go, to make them again only for a new GL context. Where
  // nothing is drawn (headless) they are never made. False, with the reason, when it cannot.
  std::function<bool(Texture&, std::string* error)> refill;
  // `rgba` filled, by `refill` if it must be: for whoever reads the pixels.
  bool Pixels(std::string* error = nullptr) {
    if (width > 0 && height > 0 && rgba.size() >= static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
      return true;
    if (!refill) {
      if (error) *error = "no pixels";
      return false;
    }
    return refill(*this, error);
  }
  // Bumped by whoever changes `rgba` after the first upload (the font atlas grows), so the
  // renderer uploads it again.
  unsigned version = 0;
  // Renderer side: the GL texture, the version uploaded and the GL context it lives in.
  mutable unsigned gpuId = 0;
  mutable unsigned gpuVersion = 0;
  mutable unsigned gpuGeneration = 0;
  // Sampled with nearest-neighbour filtering (pixel art) instead of linear.
  bool pointFilter = false;
  // Repeats past its edges (else clamped), and has mipmaps (a tiled surface seen at a slant).
  bool repeat = false;
  bool mipmaps = false;
};

}  // namespace engine
