/*
 * Walks the UI elements that EventSystem collects and writes their triangles into one draw list.
 * BuildOnce opens and closes clips and layers as consecutive elements differ, and lets each
 * graphic populate the list itself; an outlined graphic goes through a shared scratch list first,
 * so its triangles can be copied several times. Build wraps that pass and repeats it when the font
 * atlas was restarted on the way.
 */
#include "engine/ui/UIRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"

namespace engine {

namespace {
// One list shared by the outlined graphics. Its contents last only until the next Clear, so uses
// must not nest or run on two threads.
DrawList2D& Scratch() {
  static DrawList2D d;
  return d;
}

// Appends `src` moved by `offset` pixels, in `color` when given.
void AppendShifted(DrawList2D& out, const DrawList2D& src, Vec2 offset, const Color* color) {
  for (const DrawCommand2D& c : src.commands) {
    for (uint32_t i = 0; i + 2 < c.indexCount; i += 3) {
      Vec2 p[3], uv[3];
      Color col[3];
      for (int k = 0; k < 3; ++k) {
        const Vertex2D& v = src.vertices[src.indices[c.firstIndex + i + static_cast<uint32_t>(k)]];
        p[k] = v.position + offset;
        uv[k] = v.uv;
        col[k] = Color((v.color & 0xFF) / 255.0f, ((v.color >> 8) & 0xFF) / 255.0f, ((v.color >> 16) & 0xFF) / 255.0f,
                       ((v.color >> 24) & 0xFF) / 255.0f);
      }
      // A given colour replaces the red, green and blue but keeps the source alpha as a factor, so
      // 0.5 over a vertex at 0.5 gives 0.25. The first vertex's colour serves the whole triangle.
      Color use = color ? Color(color->r, color->g, color->b, color->a * col[0].a) : col[0];
      out.AddFan(c.texture, {p[0], p[1], p[2]}, {uv[0], uv[1], uv[2]}, use);
    }
  }
}
}  // namespace

namespace {
void BuildOnce(DrawList2D& out) {
  const auto& elements = EventSystem::Collect();
  bool clipping = false;
  Vec4 clip(0);
  int layer = -1;
  for (const UIElement& e : elements) {
    Graphic* g = e.graphic;
    if (!g->isActiveAndEnabled() || e.alpha <= 0) continue;
    if (e.layer != layer) {
      if (layer >= 0) out.EndLayer();
      if (e.layer >= 0) out.BeginLayer(e.layerAlpha);
      layer = e.layer;
    }
    // Clips are swapped, not nested: the old one is popped before the next is pushed, and
    // neighbours with an equal clipRect share one.
    if (e.clipped != clipping || (e.clipped && e.clipRect != clip)) {
      if (clipping) out.PopClip();
      if (e.clipped) out.PushClip(e.clipRect);
      clipping = e.clipped;
      clip = e.clipRect;
    }
    Color c = g->color * g->tint;
    c.a *= e.alphaInLayer;
    Outline* outline = e.outline;
    if (outline && outline->enabled()) {
      DrawList2D& s = Scratch();
      s.Clear();
      g->Populate(s, c);
      // The length of the matrix's x axis is the graphic's scale: a distance of 2 at scale 1.5
      // shifts the copies by 3 pixels.
      float scale = glm::length(Vec3(g->transform()->localToWorldMatrix()[0]));
      Vec2 d = outline->effectDistance * scale;
      Color oc = outline->effectColor;
      oc.a *= e.alphaInLayer;
      for (Vec2 o : {Vec2(d.x, d.y), Vec2(-d.x, d.y), Vec2(d.x, -d.y), Vec2(-d.x, -d.y)}) AppendShifted(out, s, o, &oc);
      // Added last so that the graphic itself lies over its four shifted copies.
      AppendShifted(out, s, Vec2(0), nullptr);
    } else {
      g->Populate(out, c);
    }
  }
  if (clipping) out.PopClip();
  if (layer >= 0) out.EndLayer();
}
}  // namespace

void UIRenderer::Build(DrawList2D& out) {
  out.Clear();
  uint64_t generation = Font::Default().generation();
  BuildOnce(out);
  // Text that filled the glyph atlas started it again, and the labels drawn before it point at
  // places since given to other glyphs: the frame is built once more on the fresh atlas.
  if (Font::Default().generation() != generation) {
    out.Clear();
    BuildOnce(out);
  }
}

}  // namespace engine
