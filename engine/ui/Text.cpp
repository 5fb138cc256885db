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

// Width of a run of characters at `px` pixels a unit, in pixels.
float WidthOf(const std::vector<uint32_t>& v, int px) {
  Font& font = Font::Default();
  float w = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    w += font.GetGlyph(v[i], px).advance;
    if (i + 1 < v.size()) w += font.Kerning(v[i], v[i + 1], px);
  }
  return w;
}

// Lays out at `px` pixels a unit; widths are in pixels. A line's width is summed as it grows, in
// the same order as it is measured whole, so the break falls where a whole measure would put it.
std::vector<Line> Lines(const std::vector<uint32_t>& cps, int px, float maxWidth, bool wrap) {
  Font& font = Font::Default();
  std::vector<Line> lines(1);
  auto widthOf = [px](const std::vector<uint32_t>& v) { return WidthOf(v, px); };
  for (size_t i = 0; i < cps.size(); ++i) {
    uint32_t c = cps[i];
    if (c == '\n') {
      lines.emplace_back();
      continue;
    }
    Line& line = lines.back();
    if (!line.chars.empty()) line.width += font.Kerning(line.chars.back(), c, px);
    line.width += font.GetGlyph(c, px).advance;
    line.chars.push_back(c);
    if (wrap && maxWidth > 0 && line.width > maxWidth && line.chars.size() > 1) {
      // Break at the last space, or before this character when it may start a line.
      size_t cut = std::string::npos;
      for (size_t k = line.chars.size() - 1; k > 0; --k)
        if (line.chars[k] == ' ' || IsBreakable(line.chars[k])) {
          cut = k;
          break;
        }
      if (cut == std::string::npos) cut = line.chars.size() - 1;
      std::vector<uint32_t> rest(line.chars.begin() + static_cast<long>(cut), line.chars.end());
      line.chars.resize(cut);
      while (!line.chars.empty() && line.chars.back() == ' ') line.chars.pop_back();
      line.width = widthOf(line.chars);
      if (!rest.empty() && rest.front() == ' ') rest.erase(rest.begin());
      float restWidth = widthOf(rest);
      lines.push_back({std::move(rest), restWidth});
    }
  }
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

bool Text::Relayout(const Mat4& m) {
  RectTransform* rt = rectTransform();
  if (!rt || text.empty()) return false;
  Font& font = Font::Default();
  if (!font.loaded()) return false;
  // Rasterise at the size the label has on screen, so it stays sharp at any window size.
  float scale = std::max(1e-3f, glm::length(Vec3(m[1])));
  int px = std::max(1, static_cast<int>(std::lround(fontSize * scale)));
  Vec4 r = rt->rect();
  Layout& L = layout_;
  if (L.px == px && L.fontGeneration == font.generation() && L.rect == r && L.fontSize == fontSize &&
      L.alignment == alignment && L.overflow == horizontalOverflow && L.verticalOverflow == verticalOverflow &&
      L.lineSpacing == lineSpacing && L.text == text)
    return !L.quads.empty();
  L.text = text;
  L.px = px;
  L.fontSize = fontSize;
  L.rect = r;
  L.alignment = alignment;
  L.overflow = horizontalOverflow;
  L.verticalOverflow = verticalOverflow;
  L.lineSpacing = lineSpacing;
  L.quads.clear();
  const uint64_t generation = font.generation();
  float toLocal = static_cast<float>(fontSize) / static_cast<float>(px);  // pixels to reference units
  auto lines = Lines(DecodeUtf8(text), px, r.z / toLocal, horizontalOverflow == HorizontalWrapMode::Wrap);
  float lineH = font.LineHeight(px) * lineSpacing * toLocal;
  float ascent = font.Ascent(px) * toLocal, descent = font.Descent(px) * toLocal;
  if (verticalOverflow == VerticalWrapMode::Truncate && lineH > 0) {
    size_t fit = static_cast<size_t>(std::max(1.0f, std::floor((r.w - ascent - descent) / lineH) + 1));
    if (lines.size() > fit) {
      lines.resize(fit);
      // The last line kept ends in an ellipsis, as much of it taken off as makes room.
      Line& last = lines.back();
      float maxWidth = r.z / toLocal;
      last.chars.push_back(0x2026);
      while (last.chars.size() > 1 && WidthOf(last.chars, px) > maxWidth) last.chars.erase(last.chars.end() - 2);
      last.width = WidthOf(last.chars, px);
    }
  }
  float blockH = lineH * static_cast<float>(lines.size() - 1) + ascent + descent;
  int a = static_cast<int>(alignment);
  int col = a % 3, row = a / 3;
  float top = row == 0 ? r.y + r.w : row == 1 ? r.y + (r.w + blockH) * 0.5f : r.y + blockH;
  float baseline = top - ascent;
  Vec2 lo(1e30f), hi(-1e30f);
  for (auto& line : lines) {
    float w = line.width * toLocal;
    float x = col == 0 ? r.x : col == 1 ? r.x + (r.z - w) * 0.5f : r.x + r.z - w;
    for (size_t i = 0; i < line.chars.size(); ++i) {
      const Glyph& g = font.GetGlyph(line.chars[i], px);
      if (g.size.x > 0) {
        float gx = x + g.offset.x * toLocal, gy = baseline + g.offset.y * toLocal;
        float gw = g.size.x * toLocal, gh = g.size.y * toLocal;
        L.quads.push_back({{gx, gy - gh}, {gx + gw, gy}, g.uv});
        lo = glm::min(lo, Vec2(gx, gy - gh));
        hi = glm::max(hi, Vec2(gx + gw, gy));
      }
      x += g.advance * toLocal;
      if (i + 1 < line.chars.size()) x += font.Kerning(line.chars[i], line.chars[i + 1], px) * toLocal;
    }
    baseline -= lineH;
  }
  // A glyph above that filled the atlas and started it again left the ones before it pointing at
  // places since given away: lay out again next time.
  L.fontGeneration = font.generation() == generation ? generation : ~uint64_t{0};
  L.extent = {lo.x, lo.y, hi.x, hi.y};
  return !L.quads.empty();
}

void Text::Populate(DrawList2D& out, const Color& c) {
  const Mat4& m = transform()->localToWorldMatrix();
  if (!Relayout(m)) return;
  const Texture* atlas = Font::Default().atlas().get();
  for (const Layout::Quad& q : layout_.quads) {
    Vec2 p[4] = {Vec2(m * Vec4(q.lo.x, q.lo.y, 0, 1)), Vec2(m * Vec4(q.hi.x, q.lo.y, 0, 1)),
                 Vec2(m * Vec4(q.hi.x, q.hi.y, 0, 1)), Vec2(m * Vec4(q.lo.x, q.hi.y, 0, 1))};
    Vec2 uv[4] = {{q.uv.x, q.uv.w}, {q.uv.z, q.uv.w}, {q.uv.z, q.uv.y}, {q.uv.x, q.uv.y}};
    out.AddQuad(atlas, p, uv, c);
  }
}

bool Text::ScreenBounds(Vec4* out) {
  if (!Graphic::ScreenBounds(out)) return false;
  const Mat4& m = transform()->localToWorldMatrix();
  if (!Relayout(m)) return true;
  const Vec4& e = layout_.extent;
  Vec2 lo(out->x, out->y), hi(out->x + out->z, out->y + out->w);
  for (Vec2 c : {Vec2(e.x, e.y), Vec2(e.z, e.y), Vec2(e.z, e.w), Vec2(e.x, e.w)}) {
    Vec2 p(m * Vec4(c, 0, 1));
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  *out = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
  return true;
}

void Text::Fields(FieldVisitor& v) {
  Graphic::Fields(v);
  v("text", text);
  v("fontSize", fontSize);
  v("alignment", alignment);
  v("horizontalOverflow", horizontalOverflow);
  v("verticalOverflow", verticalOverflow);
  v("lineSpacing", lineSpacing);
}

}  // namespace engine
