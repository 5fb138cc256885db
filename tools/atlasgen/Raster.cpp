/*
 * Evaluates shapes as distance functions at pixel centres and blends them into a float canvas,
 * which it then turns into 8-bit pixels. Shape functions return closures, and the combinators wrap
 * those in further closures, so no distance is computed until Fill or Glow calls the outermost one
 * for each pixel. Both pass their coverage to Over, which keeps the storage premultiplied. ToRgba8
 * works on a copy, so drawing may go on after it.
 */
#include "tools/atlasgen/Raster.h"

#include <algorithm>
#include <cmath>

namespace atlasgen {

namespace {
float Len(P p) { return std::sqrt(p.x * p.x + p.y * p.y); }
float Dot(P a, P b) { return a.x * b.x + a.y * b.y; }
float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
}  // namespace

Rgba Hex(uint32_t rgb, float alpha) {
  return {((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, alpha};
}

Rgba Mix(Rgba a, Rgba b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Sdf Circle(P c, float r) {
  return [=](P p) { return Len(p - c) - r; };
}

Sdf Ring(P c, float r, float halfWidth) {
  return [=](P p) { return std::fabs(Len(p - c) - r) - halfWidth; };
}

// With half 10 x 10 and radius 4, a point 12 right of the centre gives d = (6, -6), so the result
// is 6 + 0 - 4 = 2 pixels outside.
Sdf RoundBox(P c, P half, float radius) {
  return [=](P p) {
    P d{std::fabs(p.x - c.x) - half.x + radius, std::fabs(p.y - c.y) - half.y + radius};
    P outside{std::max(d.x, 0.0f), std::max(d.y, 0.0f)};
    return Len(outside) + std::min(std::max(d.x, d.y), 0.0f) - radius;
  };
}

Sdf Capsule(P a, P b, float r) {
  return [=](P p) {
    P pa = p - a, ba = b - a;
    // The floor avoids dividing by zero when both ends coincide; h is then 0 and the shape is a
    // circle.
    float h = Clamp01(Dot(pa, ba) / std::max(Dot(ba, ba), 1e-6f));
    return Len(pa - ba * h) - r;
  };
}

Sdf Polygon(std::vector<P> v) {
  // Distance to the nearest edge, negative when an even-odd crossing count says inside.
  return [v = std::move(v)](P p) {
    // Needs at least one vertex. Distances stay squared until the end, so only one root is taken
    // per point.
    float d = Dot(p - v[0], p - v[0]);
    float s = 1.0f;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
      P e = v[j] - v[i], w = p - v[i];
      P b = w - e * Clamp01(Dot(w, e) / std::max(Dot(e, e), 1e-6f));
      d = std::min(d, Dot(b, b));
      bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
      if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
  };
}

Sdf Star(P c, float outer, float inner, int points) {
  std::vector<P> v;
  const float pi = 3.14159265358979f;
  for (int i = 0; i < points * 2; ++i) {
    // Tips and notches alternate at half the tip spacing: five points give -90 degrees (outer),
    // -54 (inner), -18 (outer).
    float a = -pi / 2 + i * pi / points;
    float r = i % 2 ? inner : outer;
    v.push_back({c.x + std::cos(a) * r, c.y + std::sin(a) * r});
  }
  return Polygon(std::move(v));
}

Sdf Union(Sdf a, Sdf b) {
  return [=](P p) { return std::min(a(p), b(p)); };
}
Sdf Subtract(Sdf a, Sdf b) {
  // Negating b swaps its inside and outside.
  return [=](P p) { return std::max(a(p), -b(p)); };
}
Sdf Intersect(Sdf a, Sdf b) {
  return [=](P p) { return std::max(a(p), b(p)); };
}
Sdf Grow(Sdf a, float by) {
  return [=](P p) { return a(p) - by; };
}
Sdf Shift(Sdf a, P by) {
  return [=](P p) { return a(p - by); };
}

Paint Solid(Rgba c) {
  return [=](P) { return c; };
}
Paint Vertical(Rgba top, Rgba bottom, float y0, float y1) {
  // When y0 equals y1 the floor gives a hard step instead of a division by zero.
  return [=](P p) { return Mix(top, bottom, Clamp01((p.y - y0) / std::max(y1 - y0, 1e-6f))); };
}

Canvas::Canvas(int width, int height)
    : w_(width), h_(height), px_(static_cast<size_t>(width) * height, Rgba{0, 0, 0, 0}) {}

void Canvas::Over(int x, int y, Rgba c, float coverage) {
  // Takes a straight-alpha colour and premultiplies it here: white at half coverage on an empty
  // pixel stores 0.5 in all four channels. The caller must keep x and y inside the canvas.
  float a = Clamp01(c.a * coverage);
  if (a <= 0) return;
  Rgba& d = px_[static_cast<size_t>(y) * w_ + x];
  d.r = c.r * a + d.r * (1 - a);
  d.g = c.g * a + d.g * (1 - a);
  d.b = c.b * a + d.b * (1 - a);
  d.a = a + d.a * (1 - a);
}

void Canvas::Fill(const Sdf& shape, const Paint& paint, float opacity) {
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      P p{x + 0.5f, y + 0.5f};
      // A centre exactly on the edge gets 0.5, one 0.25 pixels outside gets 0.25.
      float cov = Clamp01(0.5f - shape(p));
      if (cov > 0) Over(x, y, paint(p), cov * opacity);
    }
}

void Canvas::Glow(const Sdf& shape, Rgba colour, float softness) {
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      float d = shape({x + 0.5f, y + 0.5f});
      // Squaring t softens the tail: 4 pixels out with softness 8 gives 0.5, painted as 0.25.
      float t = d <= 0 ? 1.0f : Clamp01(1.0f - d / softness);
      if (t > 0) Over(x, y, colour, t * t);
    }
}

std::vector<uint8_t> Canvas::ToRgba8() const {
  std::vector<Rgba> s(px_.size());
  for (size_t i = 0; i < px_.size(); ++i) {
    const Rgba& p = px_[i];
    s[i] = p.a > 0 ? Rgba{p.r / p.a, p.g / p.a, p.b / p.a, p.a} : Rgba{0, 0, 0, 0};
  }
  // Spread colour into the transparent border, a few pixels deep.
  std::vector<char> has(px_.size());
  for (size_t i = 0; i < px_.size(); ++i) has[i] = s[i].a > 0;
  for (int pass = 0; pass < 4; ++pass) {
    // Each pass reads the old flags and marks a copy; otherwise colour would run along the scan
    // direction within a single pass.
    std::vector<char> next = has;
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        size_t i = static_cast<size_t>(y) * w_ + x;
        if (has[i]) continue;
        const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
        for (int k = 0; k < 4; ++k) {
          if (nx[k] < 0 || ny[k] < 0 || nx[k] >= w_ || ny[k] >= h_) continue;
          size_t j = static_cast<size_t>(ny[k]) * w_ + nx[k];
          if (!has[j]) continue;
          // Alpha stays 0, so the pixel remains invisible.
          s[i] = {s[j].r, s[j].g, s[j].b, 0};
          next[i] = 1;
          break;
        }
      }
    has.swap(next);
  }
  std::vector<uint8_t> out(px_.size() * 4);
  auto q = [](float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f)); };
  for (size_t i = 0; i < s.size(); ++i) {
    out[i * 4 + 0] = q(s[i].r);
    out[i * 4 + 1] = q(s[i].g);
    out[i * 4 + 2] = q(s[i].b);
    out[i * 4 + 3] = q(s[i].a);
  }
  return out;
}

}  // namespace atlasgen
