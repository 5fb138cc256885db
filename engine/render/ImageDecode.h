#pragma once
// PNG and JPEG images decoded from memory (stb_image) into textures, for art that arrives while
// the game runs (a song's own cover picture).
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/render/Texture.h"

namespace engine {

// Images with more pixels than this are refused from their header alone, before any decoding.
constexpr std::int64_t kMaxDecodedPixels = 4096 * 4096;

// The size of the image, from its header alone; false, with `error` saying why, when the bytes
// are not an image stb reads, or it is too large.
bool ImageSize(std::span<const std::uint8_t> bytes, int* width, int* height, std::string* error);

// The image as RGBA, scaled down (each pixel the mean of the ones it covers) until neither side
// is over `maxSide` (0: kept as it is). Null, with `error` saying why, when the bytes are not an
// image stb reads, or it is too large.
std::shared_ptr<Texture> DecodeImage(std::span<const std::uint8_t> bytes, int maxSide, std::string* error);

// A texture whose copy on the graphics card is deleted (by the renderer, at its next frame) when
// its last owner lets it go; for textures made and dropped while the game runs.
std::shared_ptr<Texture> MakeDroppableTexture();

}  // namespace engine
