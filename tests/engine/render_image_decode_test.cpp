// Images decoded from memory: PNG and JPEG as stb's writer makes them, scaled down by averaging,
// and images too large or broken refused with a reason.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/render/ImageDecode.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A w x h picture, red on its left half and blue on its right, as a PNG or a JPEG.
Bytes Encode(int w, int h, bool png) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
      p[0] = x < w / 2 ? 220 : 20;
      p[2] = x < w / 2 ? 20 : 220;
    }
  Bytes out;
  auto sink = [](void* ctx, void* data, int size) {
    auto* o = static_cast<Bytes*>(ctx);
    o->insert(o->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
  };
  int ok = png ? stbi_write_png_to_func(sink, &out, w, h, 3, rgb.data(), w * 3)
               : stbi_write_jpg_to_func(sink, &out, w, h, 3, rgb.data(), 90);
  EXPECT_TRUE(ok);
  return out;
}

const std::uint8_t* At(const engine::Texture& t, int x, int y) {
  return &t.rgba[(static_cast<std::size_t>(y) * t.width + x) * 4];
}

}  // namespace

TEST(ImageDecode, PngAndJpegScaledDownKeepTheirColours) {
  struct Case {
    const char* what;
    Bytes bytes;
    int maxSide, width, height;
  };
  const Case cases[] = {
      {"PNG scaled to 256 wide", Encode(600, 300, true), 256, 256, 128},
      {"JPEG scaled to 256 high", Encode(200, 500, false), 256, 102, 256},
      {"small PNG kept", Encode(40, 30, true), 256, 40, 30},
      {"no limit", Encode(300, 20, false), 0, 300, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    auto t = engine::DecodeImage(c.bytes, c.maxSide, &error);
    ASSERT_TRUE(t) << error;
    EXPECT_EQ(t->width, c.width);
    EXPECT_EQ(t->height, c.height);
    ASSERT_EQ(t->rgba.size(), static_cast<std::size_t>(c.width) * c.height * 4);
    // A quarter in from each side: the left red, the right blue, opaque (a JPEG's colours are near).
    const std::uint8_t* left = At(*t, c.width / 4, c.height / 2);
    const std::uint8_t* right = At(*t, c.width * 3 / 4, c.height / 2);
    EXPECT_NEAR(left[0], 220, 12);
    EXPECT_NEAR(left[2], 20, 12);
    EXPECT_NEAR(right[0], 20, 12);
    EXPECT_NEAR(right[2], 220, 12);
    EXPECT_EQ(left[3], 255);
  }
}

TEST(ImageDecode, TooLargeOrBrokenImagesAreRefusedWithAReason) {
  // A PNG's header claiming 8000 x 8000 pixels, then nothing: refused before any decoding.
  Bytes huge = Encode(8, 8, true);
  auto put32 = [&huge](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) huge[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
  };
  put32(16, 8000);
  put32(20, 8000);
  Bytes png = Encode(64, 64, true);
  Bytes cut(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
  struct Case {
    const char* what;
    Bytes bytes;
    const char* says;
  };
  const Case cases[] = {
      {"8000 x 8000", huge, "too large"},
      {"cut in half", cut, "not a readable image"},
      {"not an image", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0}, "not a readable image"},
      {"nothing", Bytes{}, "not an image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_FALSE(engine::DecodeImage(c.bytes, 256, &error));
    EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
  }
}
