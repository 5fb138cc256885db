#include "tools/atlasgen/CoverArt.h"

#include <cmath>

namespace atlasgen {

namespace {

const Rgba kInk = Hex(0x2B2240);
const Rgba kWhite = Hex(0xFFFFFF);
const Rgba kShadow = Hex(0x000000, 0.28f);
constexpr float kPi = 3.14159265358979f;

enum class Skyline { hills, city, peaks, mesas };

// A theme's world in a few colours (the run's themes, tools/runcontent/scenery.py).
struct ThemeArt {
  const char* name;
  uint32_t zenith, horizon, sun, far, near, ground;
  Skyline shape;
  bool moon, stars;
};

const ThemeArt kThemes[] = {
    {"dusk", 0x4D3370, 0xDB8575, 0xFFE6AD, 0x945C80, 0x5C405E, 0x66754D, Skyline::hills, false, false},
    {"neon", 0x0D0821, 0x66296B, 0xF5EDFF, 0x3D1C4D, 0x1C0F2B, 0x33293D, Skyline::city, true, true},
    {"meadow", 0x75ADD6, 0xD1E3DB, 0xFFFFEB, 0x80A899, 0x61945C, 0x7AA852, Skyline::hills, false, false},
    {"desert", 0x998CB8, 0xF0CC9E, 0xFFFAE0, 0xC78C7A, 0x995C52, 0xDBBD8C, Skyline::mesas, false, false},
    {"snow", 0x5C6199, 0xCCCCE6, 0xFFF0DB, 0xA3A6C7, 0x787DA3, 0xE6E8F5, Skyline::peaks, false, true},
};

SpriteImage Make(const std::string& name, int w, int h) {
  return SpriteImage{name, Canvas(w, h), {0, 0, 0, 0}, {0.5, 0.5}};
}

// The silhouette of a skyline between x0 and x1 with its foot at `base` and its tops between
// base - low and base - high, as a polygon (y down).
Sdf Silhouette(Skyline shape, float x0, float x1, float base, float low, float high, float seed) {
  std::vector<P> v;
  v.push_back({x0, base + 40});
  const int steps = 48;
  for (int i = 0; i <= steps; ++i) {
    const float t = static_cast<float>(i) / steps, x = x0 + (x1 - x0) * t;
    float h = 0;
    switch (shape) {
      case Skyline::hills:
        h = 0.5f + 0.3f * std::sin(t * 2 * kPi * 1.3f + seed) + 0.2f * std::sin(t * 2 * kPi * 3.1f + seed * 2);
        break;
      case Skyline::peaks:
        h = 1.0f - std::fabs(std::fmod(t * 3.2f + seed, 1.0f) - 0.5f) * 2.0f;
        break;
      case Skyline::mesas: {
        const float w = 0.5f + 0.4f * std::sin(t * 2 * kPi * 1.6f + seed);
        h = w > 0.55f ? 1.0f : 0.15f;
        break;
      }
      case Skyline::city: {
        // Blocks: the height steps at each block's edge.
        const int block = static_cast<int>(t * 11 + seed);
        h = 0.3f + 0.7f * std::fmod(std::fabs(std::sin(block * 12.9898f + seed * 78.233f) * 43758.5453f), 1.0f);
        const float prevT = static_cast<float>(i - 1) / steps;
        if (i > 0 && static_cast<int>(prevT * 11 + seed) != block) {
          const float prev = v.back().y;
          v.push_back({x, prev});
        }
        break;
      }
    }
    v.push_back({x, base - low - (high - low) * h});
  }
  v.push_back({x1, base + 40});
  return Polygon(v);
}

// The theme's little world in `area` (y down): sky, sun or moon, two skylines, ground and a road
// running to the horizon. Everything is clipped to `clip`.
void Landscape(Canvas& c, const ThemeArt& t, const Sdf& clip, float x0, float y0, float size) {
  auto at = [&](float u, float v) { return P{x0 + u * size, y0 + v * size}; };
  const float horizon = y0 + size * 0.7f;
  c.Fill(clip, Vertical(Hex(t.zenith), Hex(t.horizon), y0, horizon));
  if (t.stars)
    for (int i = 0; i < 9; ++i) {
      const float u = std::fmod(i * 0.37f + 0.11f, 1.0f), v = std::fmod(i * 0.23f + 0.05f, 0.45f);
      c.Fill(Intersect(Circle(at(u, v), size * 0.008f + 0.6f), clip), Hex(0xFFFFFF, 0.85f));
    }
  const P sun = at(0.68f, 0.36f);
  const float r = size * 0.12f;
  c.Glow(Intersect(Circle(sun, r), clip), Hex(t.sun, 0.5f), size * 0.12f);
  Sdf disc = Circle(sun, r);
  if (t.moon) disc = Subtract(disc, Circle(sun + P{r * 0.55f, -r * 0.4f}, r * 0.9f));
  c.Fill(Intersect(disc, clip), Hex(t.sun));
  c.Fill(Intersect(Silhouette(t.shape, x0, x0 + size, horizon, size * 0.05f, size * 0.2f, 0.4f), clip), Hex(t.far));
  c.Fill(Intersect(Silhouette(t.shape, x0, x0 + size, horizon + size * 0.02f, 0, size * 0.11f, 2.1f), clip),
         Hex(t.near));
  // The ground and a road in perspective, with its middle line.
  c.Fill(Intersect(RoundBox(at(0.5f, 0.86f), {size * 0.6f, size * 0.16f}, 0), clip), Hex(t.ground));
  c.Fill(Intersect(Polygon({at(0.47f, 0.7f), at(0.53f, 0.7f), at(0.85f, 1.02f), at(0.15f, 1.02f)}), clip),
         Hex(0x34323F));
  for (float v : {0.75f, 0.84f, 0.95f})
    c.Fill(Intersect(Capsule(at(0.5f, v), at(0.5f, v + 0.035f), size * 0.008f + 0.4f), clip), Hex(0xF2EBD9));
}

SpriteImage Cover(const ThemeArt& t) {
  // A square sleeve with round corners and an ink rim; the song's motif and initials go over it.
  SpriteImage s = Make(std::string("cover_") + t.name, 168, 168);
  Sdf box = RoundBox({84, 82}, {76, 76}, 20);
  s.canvas.Fill(Shift(Grow(box, 4), {0, 4}), kShadow);
  s.canvas.Fill(Grow(box, 4), kInk);
  Landscape(s.canvas, t, box, 8, 6, 152);
  s.canvas.Fill(Intersect(box, RoundBox({84, 20}, {76, 14}, 0)), Hex(0xFFFFFF, 0.10f));
  return s;
}

SpriteImage Label(const ThemeArt& t) {
  // The record's round label: the same world, a spindle hole in the middle.
  SpriteImage s = Make(std::string("label_") + t.name, 104, 104);
  P c{52, 52};
  Sdf disc = Subtract(Circle(c, 48), Circle(c, 5));
  Landscape(s.canvas, t, disc, 4, 4, 96);
  s.canvas.Fill(Ring(c, 47, 1.2f), Hex(0x16131E, 0.6f));
  s.canvas.Fill(Ring(c, 6.5f, 1.5f), Hex(0x16131E, 0.8f));
  return s;
}

// The motifs, white so each song tints its own.
Sdf Glyph(int k) {
  switch (k) {
    case 0:  // a note
      return Union(Union(Circle({24, 44}, 9), Capsule({31, 44}, {31, 12}, 3.5f)),
                   Polygon({{29, 10}, {48, 18}, {48, 27}, {29, 19}}));
    case 1:  // a star
      return Grow(Star({32, 34}, 24, 11), 2);
    case 2:  // a bolt
      return Grow(Polygon({{36, 6}, {16, 36}, {30, 36}, {24, 58}, {48, 26}, {34, 26}, {42, 6}}), 1);
    case 3:  // a heart
      return Union(Union(Circle({22, 24}, 12), Circle({42, 24}, 12)), Polygon({{11, 30}, {53, 30}, {32, 54}}));
    case 4:  // a wave
      return Union(Capsule({8, 36}, {20, 24}, 5),
                   Union(Capsule({20, 24}, {34, 40}, 5), Capsule({34, 40}, {56, 22}, 5)));
    case 5:  // a diamond
      return Grow(Polygon({{32, 6}, {54, 30}, {32, 58}, {10, 30}}), 1);
    case 6:  // a crown
      return Grow(Polygon({{10, 48}, {10, 18}, {22, 32}, {32, 12}, {42, 32}, {54, 18}, {54, 48}}), 1.5f);
    default:  // a flame
      return Union(Circle({32, 42}, 13), Polygon({{20, 40}, {32, 6}, {44, 40}}));
  }
}

SpriteImage GlyphSprite(int k) {
  SpriteImage s = Make("glyph_" + std::to_string(k), 64, 64);
  s.canvas.Fill(Shift(Grow(Glyph(k), 3), {0, 2}), kShadow);
  s.canvas.Fill(Grow(Glyph(k), 3), kInk);
  s.canvas.Fill(Glyph(k), kWhite);
  return s;
}

// A car from the side, facing right: a body to tint with the skin's paint (white) and its
// details (glass, wheels, lights) drawn over it, in two sprites of the same size.
struct CarShape {
  const char* name;
  std::vector<P> body, glass;
  float wheelX[2];
};

const CarShape kCars[] = {
    {"sedan",
     {{10, 70}, {12, 52}, {40, 48}, {62, 28}, {118, 26}, {146, 46}, {184, 50}, {190, 70}},
     {{68, 31}, {115, 30}, {136, 46}, {60, 46}},
     {48, 152}},
    {"coupe",
     {{8, 70}, {10, 56}, {44, 50}, {78, 30}, {124, 30}, {150, 48}, {190, 54}, {192, 70}},
     {{84, 34}, {122, 34}, {140, 48}, {74, 48}},
     {46, 156}},
    {"van",
     {{10, 70}, {10, 20}, {20, 12}, {140, 12}, {164, 38}, {188, 46}, {190, 70}},
     {{112, 18}, {138, 18}, {156, 40}, {112, 40}},
     {46, 152}},
};

SpriteImage CarBody(const CarShape& car) {
  SpriteImage s = Make(std::string("car_") + car.name, 200, 96);
  Sdf body = Grow(Polygon(car.body), 3);
  s.canvas.Fill(Shift(Grow(body, 4), {0, 4}), kShadow);
  s.canvas.Fill(Grow(body, 4), kInk);
  s.canvas.Fill(body, kWhite);
  // A lighter band along the top for the paint's sheen.
  s.canvas.Fill(Intersect(body, RoundBox({100, 30}, {100, 8}, 0)), Hex(0xFFFFFF, 0.5f));
  return s;
}

SpriteImage CarDetail(const CarShape& car) {
  SpriteImage s = Make(std::string("car_") + car.name + "_parts", 200, 96);
  s.canvas.Fill(Grow(Polygon(car.glass), 1.5f), Vertical(Hex(0x3A4A6E), Hex(0x1E2438), 20, 48));
  s.canvas.Fill(Capsule({20, 62}, {100, 62}, 1.2f), Hex(0x000000, 0.25f));  // the doors' line
  s.canvas.Fill(RoundBox({184, 58}, {5, 4}, 2), Hex(0xFFF3C0));             // head light
  s.canvas.Fill(RoundBox({14, 58}, {4, 4}, 2), Hex(0xE0303A));              // tail light
  for (float x : car.wheelX) {
    s.canvas.Fill(Circle({x, 72}, 17), kInk);
    s.canvas.Fill(Circle({x, 72}, 13), Hex(0x24222C));
    s.canvas.Fill(Circle({x, 72}, 6), Hex(0xB9B6C6));
  }
  return s;
}

}  // namespace

const std::vector<std::string>& CoverArtSprites() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const ThemeArt& t : kThemes) n.push_back(std::string("cover_") + t.name);
    for (const ThemeArt& t : kThemes) n.push_back(std::string("label_") + t.name);
    for (int k = 0; k < kGlyphs; ++k) n.push_back("glyph_" + std::to_string(k));
    for (const CarShape& c : kCars) {
      n.push_back(std::string("car_") + c.name);
      n.push_back(std::string("car_") + c.name + "_parts");
    }
    return n;
  }();
  return names;
}

void DrawCoverArt(AtlasBuilder& atlas) {
  for (const ThemeArt& t : kThemes) atlas.Add(Cover(t));
  for (const ThemeArt& t : kThemes) atlas.Add(Label(t));
  for (int k = 0; k < kGlyphs; ++k) atlas.Add(GlyphSprite(k));
  for (const CarShape& c : kCars) {
    atlas.Add(CarBody(c));
    atlas.Add(CarDetail(c));
  }
}

}  // namespace atlasgen
