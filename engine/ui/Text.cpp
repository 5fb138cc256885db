/*
 * Splits a string into lines and emits a textured quad for each glyph that has a width. Lines
 * measures and breaks in pixels. preferredSize runs it unwrapped at the font size, while Populate
 * runs it at the on-screen pixel size, scales the results back to local units and applies the
 * world matrix. Measuring and drawing must use the same pixel size and kerning, or the lines would
 * not match the widths they are aligned by.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Font.h"
#include "engine/ui/RectTransform.h"

namespace engine {

TILTRUN_COMPONENT(Text);

namespace {

bool IsBreakable(uint32_t c) { return c >= 0x2E80; }  // CJK and beyond: a line may break anywhere

struct Line {
  std::vector<uint32_t> chars;
  float width = 0;
};

// Lays out at `px` pixels a unit; widths are in pixels.
std::vector<Line> Lines(const std::vector<uint32_t>& cps, int px, float maxWidth, bool wrap) {
  Font& font = Font::Default();
  std::vector<Line> lines(1);
  auto widthOf = [&](const std::vector<uint32_t>& v) {
    float w = 0;
    for (size_t i = 0; i < v.size(); ++i) {
      w += font.GetGlyph(v[i], px).advance;
      if (i + 1 < v.size()) w += font.Kerning(v[i], v[i + 1], px);
    }
    return w;
  };
  for (size_t i = 0; i < cps.size(); ++i) {
    uint32_t c = cps[i];
    if (c == '\n') {
      lines.emplace_back();
      continue;
    }
    Line& line = lines.back();
    line.chars.push_back(c);
    // A single character stays even when it is too wide, since moving it down would only leave an
    // empty line behind. A maxWidth of 0 also turns wrapping off.
    if (wrap && maxWidth > 0 && widthOf(line.chars) > maxWidth && line.chars.size() > 1) {
      // Break at the last space, or before this character when it may start a line.
      size_t cut = std::string::npos;
      // Index 0 is left out because a cut there would empty the line. If "ab cd" overflows at d,
      // the cut is 2: "ab" stays and " cd" moves down without its space.
      for (size_t k = line.chars.size() - 1; k > 0; --k)
        if (line.chars[k] == ' ' || IsBreakable(line.chars[k])) {
          cut = k;
          break;
        }
      // With no place to break, only the newest character moves down, so a long word is split
      // where it overflows.
      if (cut == std::string::npos) cut = line.chars.size() - 1;
      std::vector<uint32_t> rest(line.chars.begin() + static_cast<long>(cut), line.chars.end());
      line.chars.resize(cut);
      while (!line.chars.empty() && line.chars.back() == ' ') line.chars.pop_back();
      if (!rest.empty() && rest.front() == ' ') rest.erase(rest.begin());
      lines.push_back({rest, 0});
    }
  }
  for (auto& l : lines) l.width = widthOf(l.chars);
  return lines;
}

}  // namespace

Vec2 Text::preferredSize() const {
  auto lines = Lines(DecodeUtf8(text), fontSize, 0, false);
  float w = 0;
  for (auto& l : lines) w = std::max(w, l.width);
  Font& font = Font::Default();
  float lh = font.LineHeight(fontSize) * lineSpacing;
  // Only the gaps between lines use the line height. Three lines with height 40, ascent 30 and
  // descent 10 need 2 * 40 + 30 + 10 = 120. Lines returns at least one line, so the subtraction
  // cannot wrap.
  return {w, lh * static_cast<float>(lines.size() - 1) + font.Ascent(fontSize) + font.Descent(fontSize)};
}

void Text::Populate(DrawList2D& out, const Color& c) {
  RectTransform* rt = rectTransform();
  if (!rt || text.empty()) return;
  Font& font = Font::Default();
  if (!font.loaded()) return;
  const Mat4& m = transform()->localToWorldMatrix();
  // Rasterise at the size the label has on screen, so it stays sharp at any window size.
  float scale = std::max(1e-3f, glm::length(Vec3(m[1])));
  // Font size 40 at scale 1.5 rasterises at 60 pixels, and toLocal becomes 2/3. The minimum of 1
  // keeps that division defined.
  int px = std::max(1, static_cast<int>(std::lround(fontSize * scale)));
  float toLocal = static_cast<float>(fontSize) / static_cast<float>(px);  // pixels to reference units

  Vec4 r = rt->rect();
  auto lines = Lines(DecodeUtf8(text), px, r.z / toLocal, horizontalOverflow == HorizontalWrapMode::Wrap);
  float lineH = font.LineHeight(px) * lineSpacing * toLocal;
  float ascent = font.Ascent(px) * toLocal, descent = font.Descent(px) * toLocal;
  float blockH = lineH * static_cast<float>(lines.size() - 1) + ascent + descent;
  int a = static_cast<int>(alignment);
  // The anchors are numbered row by row in threes: LowerCenter is 7, so column 1 and row 2.
  int col = a % 3, row = a / 3;
  // Y grows upwards from r.y. For a rectangle from 0 to 100 and a block 40 high, the top is 100,
  // 70 or 40.
  float top = row == 0 ? r.y + r.w : row == 1 ? r.y + (r.w + blockH) * 0.5f : r.y + blockH;
  const Texture* atlas = font.atlas().get();
  float baseline = top - ascent;
  for (auto& line : lines) {
    float w = line.width * toLocal;
    float x = col == 0 ? r.x : col == 1 ? r.x + (r.z - w) * 0.5f : r.x + r.z - w;
    for (size_t i = 0; i < line.chars.size(); ++i) {
      const Glyph& g = font.GetGlyph(line.chars[i], px);
      // A glyph without width draws nothing but still moves the pen on below.
      if (g.size.x > 0) {
        float gx = x + g.offset.x * toLocal, gy = baseline + g.offset.y * toLocal;
        float gw = g.size.x * toLocal, gh = g.size.y * toLocal;
        Vec2 p[4] = {Vec2(m * Vec4(gx, gy - gh, 0, 1)), Vec2(m * Vec4(gx + gw, gy - gh, 0, 1)),
                     Vec2(m * Vec4(gx + gw, gy, 0, 1)), Vec2(m * Vec4(gx, gy, 0, 1))};
        // The corners run bottom left, bottom right, top right, top left, so the first two take
        // uv.w and the last two uv.y.
        Vec2 uv[4] = {{g.uv.x, g.uv.w}, {g.uv.z, g.uv.w}, {g.uv.z, g.uv.y}, {g.uv.x, g.uv.y}};
        out.AddQuad(atlas, p, uv, c);
      }
      x += g.advance * toLocal;
      if (i + 1 < line.chars.size()) x += font.Kerning(line.chars[i], line.chars[i + 1], px) * toLocal;
    }
    baseline -= lineH;
  }
}

void Text::Fields(FieldVisitor& v) {
  Graphic::Fields(v);
  v("text", text);
  v("fontSize", fontSize);
  v("alignment", alignment);
  v("horizontalOverflow", horizontalOverflow);
  v("lineSpacing", lineSpacing);
}

}  // namespace engine
