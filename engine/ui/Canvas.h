#pragma once
// The root of a UI tree, drawn over the 3D scene. Canvases draw in increasing sortingOrder (the
// game's four layer canvases use 0..3), ties in the order they were switched on; inside a canvas,
// objects draw in hierarchy order, parents before children, later siblings on top.
// The canvas scales a 1080 x 1920 portrait reference layout to the screen. By default it expands:
// the scale is the smaller of the width and height ratios, so the whole reference layout stays on
// any screen (a wide window or a tall phone gets more room, never a cut-off button). With
// `expand` off its scale factor mixes the two ratios (matchWidthOrHeight 0 = width, 1 = height,
// geometric mix between).
// A canvas below another canvas is part of that canvas.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Canvas : public Behaviour {
 public:
  unsigned UpdatePhases() const override { return 0; }
  int sortingOrder = 0;
  Vec2 referenceResolution{1080, 1920};
  float matchWidthOrHeight = 0.5f;
  bool expand = true;

  float scaleFactor() const;
  // Size in reference units (the screen divided by the scale factor).
  Vec2 size() const;
  bool isRootCanvas() const;
  // Places the canvas over the whole screen (world space = screen pixels).
  void Layout();

  // Enabled root canvases in drawing order.
  static std::vector<Canvas*> RootCanvases();

  void OnEnable() override;
  void OnDisable() override;
  void Fields(FieldVisitor& v) override;

 private:
  uint64_t enableOrder_ = 0;
};

}  // namespace engine
