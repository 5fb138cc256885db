#pragma once
// Pixels in memory (RGBA, 8 bits a channel, rows top to bottom). The renderer uploads them once.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct Texture {
  std::string path;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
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
