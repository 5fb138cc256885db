#pragma once
// A label: UTF-8 text in the UI font (Chinese falls back to the CJK face), laid out in the
// rectangle with an alignment, a size in reference units, a colour and word wrapping.
#include <string>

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

class Text : public Graphic {
 public:
  std::string text;
  int fontSize = 40;
  TextAnchor alignment = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  float lineSpacing = 1.0f;

  Text() { color = {0.196f, 0.196f, 0.196f, 1}; }
  // Width and height the text needs at its size (no wrapping), reference units.
  Vec2 preferredSize() const;
  void Populate(DrawList2D& out, const Color& color) override;
  void Fields(FieldVisitor& v) override;
};

}  // namespace engine
