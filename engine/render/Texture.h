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
  mutable unsigned gpuId = 0;  // set by the renderer
};

}  // namespace engine
