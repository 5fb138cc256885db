#pragma once
// A sprite (or a plain colour without one) stretched over the rectangle.
//   type Simple   the whole sprite
//        Sliced   nine-slice: the sprite's borders keep their size, the middle stretches
//        Filled   only `fillAmount` (0..1) of it, by fillMethod:
//                 Horizontal (fillOrigin 0 left, 1 right), Vertical (0 bottom, 1 top),
//                 Radial360 (fillOrigin 0 bottom, 1 right, 2 top, 3 left; clockwise unless
//                 fillClockwise is false) - the revive countdown ring and progress bars.
#include "engine/core/FieldVisitor.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Graphic.h"

namespace engine {

enum class ImageType { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
enum class FillMethod { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };

class Image : public Graphic {
 public:
  AssetRef<Sprite> sprite;
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  int fillOrigin = 0;
  float fillAmount = 1.0f;
  bool fillClockwise = true;
  bool preserveAspect = false;

  void SetSprite(std::shared_ptr<Sprite> s);
  void Populate(DrawList2D& out, const Color& color) override;
  void Fields(FieldVisitor& v) override;
};

}  // namespace engine
