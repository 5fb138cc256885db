/*
 * Decodes images held in memory into RGBA textures, shrinking them when a side is over the
 * caller's limit. DecodeImage first has ImageSize check the header, then lets stb_image decode,
 * and finally either copies the pixels or averages them down through ScaleDown. Failures come back
 * as false or null, with the reason in `error` if the caller passed one.
 */
#include "engine/render/ImageDecode.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <limits>

namespace engine {

namespace {

// Box filter: each destination pixel averages the source pixels under it.
void ScaleDown(const unsigned char* src, int w, int h, int dw, int dh, std::vector<std::uint8_t>& out) {
  out.assign(static_cast<std::size_t>(dw) * static_cast<std::size_t>(dh) * 4, 0);
  for (int y = 0; y < dh; ++y) {
    // The product is taken in 64 bits before dividing. With h = 5 and dh = 2 the rows split into
    // 0-1 and 2-4, with no gap or overlap.
    const int y0 = static_cast<int>(static_cast<std::int64_t>(y) * h / dh);
    // At least one source row is kept, so the divisor `n` below cannot be zero.
    const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<std::int64_t>(y + 1) * h / dh));
    for (int x = 0; x < dw; ++x) {
      const int x0 = static_cast<int>(static_cast<std::int64_t>(x) * w / dw);
      const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<std::int64_t>(x + 1) * w / dw));
      // 32 bits are enough even if one output pixel covers the largest accepted image: 4096 * 4096
      // * 255 plus half the count is still below 2^32.
      std::uint32_t sum[4] = {0, 0, 0, 0};
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx) {
          const unsigned char* p = src + (static_cast<std::size_t>(sy) * static_cast<std::size_t>(w) + sx) * 4;
          for (int c = 0; c < 4; ++c) sum[c] += p[c];
        }
      const std::uint32_t n = static_cast<std::uint32_t>((y1 - y0) * (x1 - x0));
      std::uint8_t* d = &out[(static_cast<std::size_t>(y) * static_cast<std::size_t>(dw) + x) * 4];
      // Adding half the count rounds to nearest: a sum of 10 over 4 pixels gives 12 / 4 = 3.
      for (int c = 0; c < 4; ++c) d[c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
    }
  }
}

}  // namespace

bool ImageSize(std::span<const std::uint8_t> bytes, int* width, int* height, std::string* error) {
  auto fail = [error](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  // stb takes the length as an int, so larger buffers are turned away before the cast.
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    return fail("not an image");
  int w = 0, h = 0, n = 0;
  if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n))
    return fail(std::string("not a readable image: ") + (stbi_failure_reason() ? stbi_failure_reason() : "unknown"));
  if (w <= 0 || h <= 0) return fail("not a readable image: it has no pixels");
  // The limit is on the area, not the sides: 8192x2048 passes just as 4096x4096 does.
  if (static_cast<std::int64_t>(w) * h > kMaxDecodedPixels)
    return fail("an image of " + std::to_string(w) + "x" + std::to_string(h) + " pixels is too large");
  *width = w;
  *height = h;
  return true;
}

std::shared_ptr<Texture> DecodeImage(std::span<const std::uint8_t> bytes, int maxSide, std::string* error) {
  auto fail = [error](std::string why) -> std::shared_ptr<Texture> {
    if (error) *error = std::move(why);
    return nullptr;
  };
  int w = 0, h = 0, n = 0;
  // Checking the header first keeps a small file that declares huge dimensions from causing a huge
  // allocation.
  if (!ImageSize(bytes, &w, &h, error)) return nullptr;
  // The final 4 makes stb deliver four channels whatever the file holds; `n` only reports the
  // file's own count.
  unsigned char* px = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n, 4);
  if (!px)
    return fail(std::string("not a readable image: ") + (stbi_failure_reason() ? stbi_failure_reason() : "unknown"));
  auto t = MakeDroppableTexture();
  if (maxSide > 0 && (w > maxSide || h > maxSide)) {
    // The longer side sets the scale: 1000x500 with a limit of 256 becomes 256x128. A very thin
    // image keeps at least one pixel across.
    const double scale = static_cast<double>(maxSide) / std::max(w, h);
    t->width = std::max(1, static_cast<int>(w * scale + 0.5));
    t->height = std::max(1, static_cast<int>(h * scale + 0.5));
    ScaleDown(px, w, h, t->width, t->height, t->rgba);
  } else {
    t->width = w;
    t->height = h;
    t->rgba.assign(px, px + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  }
  // The buffer belongs to stb's allocator; both branches have copied out of it by now.
  stbi_image_free(px);
  return t;
}

}  // namespace engine
