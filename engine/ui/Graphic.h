#pragma once
// Something a canvas draws: a colour, whether the pointer can hit it, and its triangles.
// Drawing and hit testing use the object's RectTransform.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/DrawList2D.h"

namespace engine {

class RectTransform;

class Graphic : public Behaviour {
 public:
  unsigned UpdatePhases() const override { return 0; }
  Color color{1, 1, 1, 1};
  bool raycastTarget = true;

  RectTransform* rectTransform() const;
  // The colour it is drawn with: colour x the tint a button or toggle sets (pressed, disabled).
  Color tint{1, 1, 1, 1};

  // Appends its triangles in screen pixels, with `color` already mixed with tint and opacity.
  virtual void Populate(DrawList2D& out, const Color& color) = 0;
  // Hit test of a screen point (inside the rectangle unless a graphic says otherwise).
  virtual bool Raycast(Vec2 screen) const;
  // Where it draws on screen (x, y bottom left, width, height): its rectangle unless a graphic
  // draws beyond it. False when it cannot say (it is then never left out as off-screen).
  virtual bool ScreenBounds(Vec4* out);

  void Fields(FieldVisitor& v) override;

 private:
  mutable RectTransform* rect_ = nullptr;
  mutable uint64_t rectVersion_ = 0;  // the tree's change count when rect_ was found
};

// Draws its object's graphic four more times, offset by effectDistance (reference units) in
// effectColor, beneath it: an outline for labels and icons.
class Outline : public Behaviour {
 public:
  Color effectColor{0, 0, 0, 0.5f};
  Vec2 effectDistance{1, -1};
  void Fields(FieldVisitor& v) override;
};

}  // namespace engine
