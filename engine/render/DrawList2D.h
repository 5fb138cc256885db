#pragma once
// Flat, textured, coloured triangles in screen pixels (origin bottom left), drawn over the 3D
// scene in order. The UI fills one each frame; consecutive triangles with the same texture and
// clip rectangle become one draw call.
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace engine {

struct Vertex2D {
  Vec2 position;
  Vec2 uv;
  uint32_t color;  // RGBA8, red in the lowest byte
};

struct DrawCommand2D {
  const Texture* texture = nullptr;  // null: plain colour
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
  bool clip = false;
  Vec4 clipRect{0, 0, 0, 0};  // x, y, width, height in pixels
  // A layer's bounds instead of triangles: what is drawn between BeginLayer and EndLayer is put
  // together first and then laid over what is below at the layer's opacity, as one picture.
  enum class Kind : uint8_t { Triangles, BeginLayer, EndLayer };
  Kind kind = Kind::Triangles;
  float layerAlpha = 1.0f;
};

uint32_t PackColor(const Color& c);

class DrawList2D {
 public:
  std::vector<Vertex2D> vertices;
  std::vector<uint32_t> indices;
  std::vector<DrawCommand2D> commands;

  void Clear();
  // Clipping applies to what is added until it is popped; nested clips intersect.
  void PushClip(const Vec4& rect);
  void PopClip();
  // A group drawn at `alpha` as a whole, so its parts do not show through each other (a label
  // on a panel stays readable while a window fades). Layers do not nest: an inner begin and
  // its end are ignored.
  void BeginLayer(float alpha);
  void EndLayer();
  // A quad from four corners (counter-clockwise from bottom left) with their uvs.
  void AddQuad(const Texture* tex, const Vec2 p[4], const Vec2 uv[4], const Color& color);
  void AddRect(const Texture* tex, const Vec4& rect, const Vec4& uvRect, const Color& color);
  // A fan of triangles around vertex 0.
  void AddFan(const Texture* tex, const std::vector<Vec2>& points, const std::vector<Vec2>& uvs, const Color& color);

 private:
  void Begin(const Texture* tex, uint32_t indexCount);
  std::vector<Vec4> clips_;
  int layerDepth_ = 0;
};

}  // namespace engine
