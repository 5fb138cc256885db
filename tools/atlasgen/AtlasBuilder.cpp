/*
 * Lays sprites out in rows on one texture of fixed width and writes it as a PNG with a JSON index.
 * Write checks the widths, has Pack choose positions and the texture height, then copies pixels
 * and builds the index text in one pass over the names. The packed list keeps the order of the
 * sprite list, so one index serves both. Both files are written only after all sprites have been
 * accepted.
 */
#include "tools/atlasgen/AtlasBuilder.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace atlasgen {

// With a width of 1024 and padding of 4, sprites of 256 x 256 and 160 x 160 land at (4, 4) and
// (264, 4). The height needed is 4 + 256 + 4 = 264, rounded up to 272.
void AtlasBuilder::Pack() {
  std::vector<size_t> order(sprites_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Tallest first, then by name, so the layout does not depend on the order of drawing.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const Canvas &ca = sprites_[a].canvas, &cb = sprites_[b].canvas;
    if (ca.height() != cb.height()) return ca.height() > cb.height();
    return sprites_[a].name < sprites_[b].name;
  });
  packed_.assign(sprites_.size(), {});
  int x = padding_, y = padding_, shelf = 0;
  for (size_t i : order) {
    const Canvas& c = sprites_[i].canvas;
    // The right-hand padding counts too, so a sprite that would touch the edge opens a new shelf.
    if (x + c.width() + padding_ > width_) {
      x = padding_;
      y += shelf + padding_;
      shelf = 0;
    }
    packed_[i] = {sprites_[i].name, x, y, c.width(), c.height()};
    x += c.width() + padding_;
    shelf = std::max(shelf, c.height());
  }
  int needed = y + shelf + padding_;
  // GL 3.3 takes any size: round up to a multiple of 16 only, no need for a power of two.
  height_ = (needed + 15) / 16 * 16;
}

bool AtlasBuilder::Write(const std::string& folder, const std::string& name, std::string* error) {
  // Pack would put a sprite this wide on a shelf of its own and still run past the right edge, so
  // it is refused first.
  for (const auto& s : sprites_)
    if (s.canvas.width() + 2 * padding_ > width_) {
      *error = "sprite " + s.name + " is wider than the atlas";
      return false;
    }
  Pack();
  // Sized after Pack, which sets height_; the zero fill is what leaves the gaps transparent.
  std::vector<uint8_t> rgba(static_cast<size_t>(width_) * height_ * 4, 0);
  std::vector<size_t> byName(sprites_.size());
  for (size_t i = 0; i < byName.size(); ++i) byName[i] = i;
  std::sort(byName.begin(), byName.end(), [&](size_t a, size_t b) { return sprites_[a].name < sprites_[b].name; });
  // One line per sprite, sorted by name: diffs of the committed file stay readable.
  std::string text = "{\"size\": [" + std::to_string(width_) + ", " + std::to_string(height_) + "],\n \"sprites\": {\n";
  for (size_t k = 0; k < byName.size(); ++k) {
    const SpriteImage& s = sprites_[byName[k]];
    const PackedSprite& p = packed_[byName[k]];
    // Equal names are neighbours after sorting, so comparing with the previous one finds every
    // duplicate.
    if (k > 0 && sprites_[byName[k - 1]].name == s.name) {
      *error = "two sprites are named " + s.name;
      return false;
    }
    std::vector<uint8_t> px = s.canvas.ToRgba8();
    for (int row = 0; row < p.h; ++row)
      std::memcpy(&rgba[(static_cast<size_t>(p.y + row) * width_ + p.x) * 4], &px[static_cast<size_t>(row) * p.w * 4],
                  static_cast<size_t>(p.w) * 4);
    // The ordered type keeps rect, border and pivot in this order instead of sorting the keys.
    nlohmann::ordered_json entry = {{"rect", {p.x, p.y, p.w, p.h}},
                                    {"border", {s.border[0], s.border[1], s.border[2], s.border[3]}},
                                    {"pivot", {s.pivot[0], s.pivot[1]}}};
    text += "  " + nlohmann::json(s.name).dump() + ": " + entry.dump() + (k + 1 < byName.size() ? ",\n" : "\n");
  }
  text += " }}\n";

  // Taking the error code avoids an exception; a folder that could not be made shows up as a
  // failed PNG write.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::string png = folder + "/" + name + ".png", json = folder + "/" + name + ".json";
  if (!stbi_write_png(png.c_str(), width_, height_, 4, rgba.data(), width_ * 4)) {
    *error = "cannot write " + png;
    return false;
  }
  std::ofstream out(json, std::ios::binary);
  out << text;
  if (!out) {
    *error = "cannot write " + json;
    return false;
  }
  return true;
}

}  // namespace atlasgen
