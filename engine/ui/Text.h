#pragma once
// A label: UTF-8 text in the UI font (Chinese falls back to the CJK face), laid out in the
// rectangle with an alignment, a size in reference units, a colour and word wrapping.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ui/Graphic.h"

namespace engine {

enum class TextAnchor {
  UpperLeft = 0,
  UpperCenter = 1,
  UpperRight = 2,
  MiddleLeft = 3,
  MiddleCenter = 4,
  MiddleRight = 5,
  LowerLeft = 6,
  LowerCenter = 7,
  LowerRight = 8,
};
enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };
// Lines beyond the rectangle's height: drawn past it, or left out (the last line kept then ends
// in an ellipsis), so that a long title stays in its own box.
enum class VerticalWrapMode { Overflow = 0, Truncate = 1 };

class Text : public Graphic {
 public:
  std::string text;
  int fontSize = 40;
  TextAnchor alignment = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Overflow;
  float lineSpacing = 1.0f;

  Text() { color = {0.196f, 0.196f, 0.196f, 1}; }
  // Width and height the text needs at its size (no wrapping), reference units.
  Vec2 preferredSize() const;
  void Populate(DrawList2D& out, const Color& color) override;
  // The laid-out glyphs' extent with the rectangle: wrapped or overflowing text may reach beyond it.
  bool ScreenBounds(Vec4* out) override;
  void Fields(FieldVisitor& v) override;

 private:
  // The glyphs as last laid out, in the rectangle's units, with what they were laid out for: the
  // text is laid out again only when one of these changed (moving or fading it is free).
  struct Layout {
    std::string text;
    int px = 0, fontSize = 0;
    Vec4 rect{0, 0, 0, 0};
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode overflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Overflow;
    float lineSpacing = 0;
    uint64_t fontGeneration = ~uint64_t{0};
    struct Quad {
      Vec2 lo, hi;  // bottom left, top right
      Vec4 uv;
    };
    std::vector<Quad> quads;
    Vec4 extent{0, 0, 0, 0};  // x0, y0, x1, y1 of the quads
  };
  // Lays out for the label's present size on screen; false when there is nothing to draw.
  bool Relayout(const Mat4& m);
  Layout layout_;
};

}  // namespace engine
