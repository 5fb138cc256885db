/*
 * Turns rectangles, quads and fans into one shared vertex and index array, plus an ordered list of
 * commands that each cover a run of indices. The adders end in Begin, which opens or extends a
 * command, and then push exactly as many indices as they announced to it. The clip stack and layer
 * depth carry over from call to call until they are popped, ended or cleared.
 */
#include "engine/render/DrawList2D.h"

#include <algorithm>

namespace engine {

uint32_t PackColor(const Color& c) {
  // Adding 0.5 before the cast rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
  auto ch = [](float v) { return static_cast<uint32_t>(Clamp01(v) * 255.0f + 0.5f); };
  return ch(c.r) | (ch(c.g) << 8) | (ch(c.b) << 16) | (ch(c.a) << 24);
}

void DrawList2D::Clear() {
  vertices.clear();
  indices.clear();
  commands.clear();
  clips_.clear();
  layerDepth_ = 0;
}

void DrawList2D::BeginLayer(float alpha) {
  // Inner layers still count, so that their EndLayer calls pair up, but their alpha is dropped.
  if (layerDepth_++ > 0) return;
  DrawCommand2D c;
  c.firstIndex = static_cast<uint32_t>(indices.size());
  c.kind = DrawCommand2D::Kind::BeginLayer;
  c.layerAlpha = alpha;
  commands.push_back(c);
}

void DrawList2D::EndLayer() {
  // The zero test comes first, so an unmatched end cannot drive the depth negative.
  if (layerDepth_ == 0 || --layerDepth_ > 0) return;
  DrawCommand2D c;
  c.firstIndex = static_cast<uint32_t>(indices.size());
  c.kind = DrawCommand2D::Kind::EndLayer;
  c.layerAlpha = 1.0f;
  // The nearest begin going backwards is this layer's own, since inner ones record no command.
  for (auto it = commands.rbegin(); it != commands.rend(); ++it)
    if (it->kind == DrawCommand2D::Kind::BeginLayer) {
      c.layerAlpha = it->layerAlpha;
      break;
    }
  commands.push_back(c);
}

void DrawList2D::PushClip(const Vec4& r) {
  Vec4 c = r;
  if (!clips_.empty()) {
    const Vec4& o = clips_.back();
    // Clips of {0, 0, 100, 100} and then {80, 50, 40, 40} leave {80, 50, 20, 40}. Rectangles that
    // do not meet get a zero size, not a negative one.
    float x0 = std::max(c.x, o.x), y0 = std::max(c.y, o.y);
    float x1 = std::min(c.x + c.z, o.x + o.z), y1 = std::min(c.y + c.w, o.y + o.w);
    c = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
  }
  clips_.push_back(c);
}

void DrawList2D::PopClip() {
  if (!clips_.empty()) clips_.pop_back();
}

// Must run before the caller pushes its indices, because a new command starts at the current end
// of the array.
void DrawList2D::Begin(const Texture* tex, uint32_t count) {
  bool clip = !clips_.empty();
  Vec4 rect = clip ? clips_.back() : Vec4(0);
  if (!commands.empty()) {
    DrawCommand2D& last = commands.back();
    // Extending only the last command keeps the drawing order; a layer bound in between forces a
    // new command.
    if (last.kind == DrawCommand2D::Kind::Triangles && last.texture == tex && last.clip == clip &&
        (!clip || last.clipRect == rect)) {
      last.indexCount += count;
      return;
    }
  }
  DrawCommand2D c;
  c.texture = tex;
  c.firstIndex = static_cast<uint32_t>(indices.size());
  c.indexCount = count;
  c.clip = clip;
  c.clipRect = rect;
  commands.push_back(c);
}

void DrawList2D::AddQuad(const Texture* tex, const Vec2 p[4], const Vec2 uv[4], const Color& color) {
  Begin(tex, 6);
  auto base = static_cast<uint32_t>(vertices.size());
  uint32_t c = PackColor(color);
  for (int i = 0; i < 4; ++i) vertices.push_back({p[i], uv[i], c});
  for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + k);
}

void DrawList2D::AddRect(const Texture* tex, const Vec4& r, const Vec4& uvr, const Color& color) {
  Vec2 p[4] = {{r.x, r.y}, {r.x + r.z, r.y}, {r.x + r.z, r.y + r.w}, {r.x, r.y + r.w}};
  // Unlike `r`, `uvr` holds two opposite corners, so the whole texture is {0, 0, 1, 1}.
  Vec2 uv[4] = {{uvr.x, uvr.y}, {uvr.z, uvr.y}, {uvr.z, uvr.w}, {uvr.x, uvr.w}};
  AddQuad(tex, p, uv, color);
}

void DrawList2D::AddFan(const Texture* tex, const std::vector<Vec2>& pts, const std::vector<Vec2>& uvs,
                        const Color& color) {
  // Returning before Begin leaves no command without indices behind.
  if (pts.size() < 3 || uvs.size() != pts.size()) return;
  // Five points give 3 triangles: (0,1,2), (0,2,3) and (0,3,4).
  auto tris = static_cast<uint32_t>(pts.size() - 2);
  Begin(tex, tris * 3);
  auto base = static_cast<uint32_t>(vertices.size());
  uint32_t c = PackColor(color);
  for (size_t i = 0; i < pts.size(); ++i) vertices.push_back({pts[i], uvs[i], c});
  for (uint32_t i = 0; i < tris; ++i) {
    indices.push_back(base);
    indices.push_back(base + i + 1);
    indices.push_back(base + i + 2);
  }
}

}  // namespace engine
