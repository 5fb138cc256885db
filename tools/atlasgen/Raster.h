#pragma once
// A small RGBA canvas that paints shapes given as signed distance functions (pixels, negative
// inside). Coverage of a pixel is its centre's distance clamped to one pixel either side of the
// edge, which gives smooth anti-aliased outlines at any size without supersampling.
#include <cstdint>
#include <functional>
#include <vector>

namespace atlasgen {

struct P {
  float x = 0, y = 0;
};
inline P operator+(P a, P b) { return {a.x + b.x, a.y + b.y}; }
inline P operator-(P a, P b) { return {a.x - b.x, a.y - b.y}; }
inline P operator*(P a, float s) { return {a.x * s, a.y * s}; }

struct Rgba {
  float r = 0, g = 0, b = 0, a = 1;
};
Rgba Hex(uint32_t rgb, float alpha = 1.0f);
Rgba Mix(Rgba a, Rgba b, float t);

using Sdf = std::function<float(P)>;
using Paint = std::function<Rgba(P)>;

// Shapes. Coordinates are pixels with y down, as the image is stored.
Sdf Circle(P c, float r);
Sdf Ring(P c, float r, float halfWidth);
Sdf RoundBox(P c, P halfSize, float radius);
Sdf Capsule(P a, P b, float r);
Sdf Polygon(std::vector<P> points);
// Regular star with `points` tips, outer and inner radius, first tip straight up.
Sdf Star(P c, float outer, float inner, int points = 5);
Sdf Union(Sdf a, Sdf b);
Sdf Subtract(Sdf a, Sdf b);
Sdf Intersect(Sdf a, Sdf b);
// The shape grown by `by` pixels (negative shrinks): outlines and shadows.
Sdf Grow(Sdf a, float by);
Sdf Shift(Sdf a, P by);

Paint Solid(Rgba c);
// From colour `top` at y0 to `bottom` at y1.
Paint Vertical(Rgba top, Rgba bottom, float y0, float y1);

class Canvas {
 public:
  Canvas(int width, int height);
  int width() const { return w_; }
  int height() const { return h_; }
  // Paints the shape over what is there (source over), `opacity` scaling its coverage.
  void Fill(const Sdf& shape, const Paint& paint, float opacity = 1.0f);
  void Fill(const Sdf& shape, Rgba colour, float opacity = 1.0f) { Fill(shape, Solid(colour), opacity); }
  // A soft glow: coverage falls off over `softness` pixels outside the shape.
  void Glow(const Sdf& shape, Rgba colour, float softness);
  // Straight-alpha RGBA8, rows top to bottom. Fully transparent pixels take the colour of an
  // opaque neighbour so that filtered sampling at the edges does not darken them.
  std::vector<uint8_t> ToRgba8() const;

 private:
  void Over(int x, int y, Rgba c, float coverage);
  int w_, h_;
  std::vector<Rgba> px_;  // premultiplied
};

}  // namespace atlasgen
