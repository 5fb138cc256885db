#include "engine/render/SkyPanorama.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kWidth = 4096, kHeight = 256;
// Half the width of a silhouette's soft edge, in degrees (about a texel).
constexpr float kEdge = 0.09f;

float Fract(float x) { return x - std::floor(x); }
float Hash(float n) { return Fract(std::sin(n * 127.1f) * 43758.5453f); }
float Hash2(float x, float y) { return Fract(std::sin(x * 127.1f + y * 311.7f) * 43758.5453f); }
float Smooth(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}
Vec3 Mix(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }

// The layer's top at azimuth `a` (radians) as a share of its relief; `cell` is the block index.
float LayerTop(HorizonShape shape, float a, float f, float seed, float* cell) {
  const float t = a / (2 * kPi) * f;
  *cell = std::floor(t);
  switch (shape) {
    case HorizonShape::Skyline: {  // blocks of random heights, a few gaps
      const float h = Hash(*cell + seed * 17.0f);
      return Hash(*cell * 3.1f + seed) < 0.12f ? 0.05f : 0.25f + 0.75f * h * h;
    }
    case HorizonShape::Peaks: {  // sharp ridges of two sizes
      const float r = std::abs(Fract(t + seed) - 0.5f) * 2, q = std::abs(Fract(t * 2.3f + seed * 1.7f) - 0.5f) * 2;
      return std::clamp(1 - 0.75f * r - 0.35f * q, 0.0f, 1.0f);
    }
    default: {
      const float w = 0.5f + 0.3f * std::sin(t * 2 * kPi + seed) + 0.15f * std::sin(t * 4.6f + seed * 3) +
                      0.1f * std::sin(t * 11.3f + seed * 5);
      if (shape == HorizonShape::Mesas) return Smooth(0.45f, 0.62f, w);  // flat tops, steep sides
      return std::clamp(w, 0.0f, 1.0f);
    }
  }
}

std::string Key(const Sky& s) {
  // Every value that shapes the picture, bit for bit (the pulse and the texture do not).
  std::string k;
  auto put = [&k](const void* p, size_t n) { k.append(static_cast<const char*>(p), n); };
  put(&s.zenith, sizeof s.zenith);
  put(&s.horizon, sizeof s.horizon);
  put(&s.stars, sizeof s.stars);
  put(&s.sunDirection, sizeof s.sunDirection);
  put(&s.sunColor, sizeof s.sunColor);
  put(&s.sunSize, sizeof s.sunSize);
  put(&s.sunGlow, sizeof s.sunGlow);
  put(&s.moon, sizeof s.moon);
  for (const HorizonLayer& l : s.layers) {
    put(&l.enabled, sizeof l.enabled);
    put(&l.shape, sizeof l.shape);
    put(&l.color, sizeof l.color);
    put(&l.height, sizeof l.height);
    put(&l.relief, sizeof l.relief);
    put(&l.frequency, sizeof l.frequency);
    put(&l.seed, sizeof l.seed);
    put(&l.lights, sizeof l.lights);
  }
  return k;
}

}  // namespace

namespace {

// What one direction of the sky needs that depends on the azimuth or the elevation alone, worked
// out once per column or row of the panorama.
struct Column {
  float az = 0, sin = 0, cos = 1;
  float top[2] = {0, 0}, cell[2] = {0, 0};
};

Column ColumnAt(const Sky& sky, float az) {
  Column c;
  c.az = az;
  c.sin = std::sin(az);
  c.cos = std::cos(az);
  for (int i = 0; i < 2; ++i) {
    const HorizonLayer& l = sky.layers[i];
    if (l.enabled)
      c.top[i] = l.height + l.relief * LayerTop(l.shape, az, std::max(l.frequency, 1.0f), l.seed, &c.cell[i]);
  }
  return c;
}

Vec3 Gradient(const Sky& sky, float el) {
  const float up = std::clamp(el / 75.0f, 0.0f, 1.0f);
  return Mix(Vec3(sky.horizon), Vec3(sky.zenith), std::pow(up, 0.55f));
}

Color Shade(const Sky& sky, const Column& c, float el, const Vec3& gradient, const Vec3& dir, float* window) {
  const float up = std::clamp(el / 75.0f, 0.0f, 1.0f);
  const Vec3 horizon(sky.horizon), sunColor(sky.sunColor);
  Vec3 col = gradient;
  if (sky.stars > 0 && el > 4) {
    const float gx = c.az * 120.0f, gy = el * 2.1f;
    const float s = Hash2(std::floor(gx), std::floor(gy));
    if (s >= 1 - 0.03f * sky.stars) {
      const float dx = Fract(gx) - 0.5f, dy = Fract(gy) - 0.5f;
      col += Vec3(Smooth(0.2f, 0.0f, std::sqrt(dx * dx + dy * dy)) * up * 0.9f);
    }
  }
  const Vec3 sun = glm::normalize(sky.sunDirection);
  const float size = std::max(sky.sunSize, 0.05f);
  const float cosAng = glm::dot(dir, sun);
  // The glow is gone (under a thousandth) beyond 21 radii: no angle to work out there.
  if (cosAng > std::cos(std::min(size * 21.0f, 180.0f) * kPi / 180)) {
    const float ang = std::acos(std::clamp(cosAng, -1.0f, 1.0f)) * 180.0f / kPi;
    col += sunColor * (sky.sunGlow * 0.7f * std::exp(-ang / (size * 3)));
    float disc = Smooth(size + kEdge, size - kEdge, ang);
    if (sky.moon && disc > 0) {
      // The crescent: the disc less a disc shifted up and aside.
      const Vec3 side = glm::normalize(glm::cross(sun, Vec3(0, 1, 0)));
      const Vec3 off = glm::normalize(sun + (side * 0.6f + Vec3(0, 0.45f, 0)) * (size * kPi / 180));
      const float cut = std::acos(std::clamp(glm::dot(dir, off), -1.0f, 1.0f)) * 180.0f / kPi;
      disc *= Smooth(size * 0.92f - kEdge, size * 0.92f + kEdge, cut);
    }
    col = Mix(col, sunColor, disc);
  }
  float lit = 0;
  for (int i = 0; i < 2; ++i) {
    const HorizonLayer& l = sky.layers[i];
    if (!l.enabled) continue;
    const float top = c.top[i];
    const float cover = Smooth(top + kEdge, top - kEdge, el) * (el >= -0.5f ? 1.0f : 0.0f);
    if (cover <= 0) continue;
    Vec3 layer =
        Mix(horizon, Vec3(l.color), l.color.a * (0.55f + 0.45f * std::clamp(el / std::max(top, 0.1f), 0.0f, 1.0f)));
    float win = 0;
    if (l.shape == HorizonShape::Skyline && l.lights.a > 0) {
      // Lit windows: a grid over each block, a random share of its cells on.
      const float gx = c.az / (2 * kPi) * l.frequency * 7, gy = el * 1.6f;
      const float fx = Fract(gx), fy = Fract(gy);
      const bool on = Hash2(std::floor(gx) + c.cell[i], std::floor(gy)) >= 1 - l.lights.a;
      win = on && fx >= 0.25f && fx <= 0.7f && fy >= 0.3f && fy <= 0.75f && el <= top - 0.6f ? 1.0f : 0.0f;
      layer = Mix(layer, Vec3(l.lights) * 0.6f, win);
    }
    col = Mix(col, layer, cover);
    lit = lit * (1 - cover) + win * cover;
  }
  if (window) *window = lit;
  return {col, 1.0f};
}

}  // namespace

Color SkyColor(const Sky& sky, const Vec3& dir, float* window) {
  const float el = std::asin(std::clamp(dir.y, -1.0f, 1.0f)) * 180.0f / kPi;
  return Shade(sky, ColumnAt(sky, std::atan2(dir.x, dir.z)), el, Gradient(sky, el), dir, window);
}

namespace {

void Paint(const Sky& sky, Texture* t) {
  t->rgba.resize(static_cast<size_t>(kWidth) * kHeight * 4);
  std::vector<Column> columns(kWidth);
  for (int i = 0; i < kWidth; ++i)
    columns[static_cast<size_t>(i)] = ColumnAt(sky, ((i + 0.5f) / kWidth - 0.5f) * 2 * kPi);
  for (int j = 0; j < kHeight; ++j) {
    // Row 0 is the bottom (texture coordinate v = 0, as uploaded).
    const float y = kSkyPanoramaBottom + (kSkyPanoramaTop - kSkyPanoramaBottom) * (j + 0.5f) / kHeight;
    const float flat = std::sqrt(std::max(0.0f, 1 - y * y));
    const float el = std::asin(y) * 180.0f / kPi;
    const Vec3 gradient = Gradient(sky, el);
    uint8_t* row = &t->rgba[static_cast<size_t>(j) * kWidth * 4];
    for (int i = 0; i < kWidth; ++i) {
      const Column& c = columns[static_cast<size_t>(i)];
      float window = 0;
      const Color col = Shade(sky, c, el, gradient, {c.sin * flat, y, c.cos * flat}, &window);
      for (int k = 0; k < 3; ++k)
        row[i * 4 + k] = static_cast<uint8_t>(std::lround(std::clamp(col[k], 0.0f, 1.0f) * 255));
      row[i * 4 + 3] = static_cast<uint8_t>(std::lround(window * 255));
    }
  }
}

}  // namespace

std::shared_ptr<Texture> SkyPanorama(const Sky& sky) {
  static std::mutex mu;
  static std::map<std::string, std::shared_ptr<Texture>> cache;
  const std::string key = Key(sky);
  std::lock_guard lock(mu);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  // A handful of themes: a small cache; a new sky beyond it replaces them all.
  if (cache.size() >= 8) cache.clear();
  auto t = std::make_shared<Texture>();
  t->path = "sky panorama";
  t->width = kWidth;
  t->height = kHeight;
  t->repeat = true;  // across the azimuth's wrap; read without mipmaps
  // Painted when first drawn, and again only for a new GL context: 4 MiB the card holds already.
  Sky painted = sky;
  painted.panorama = nullptr;
  t->refill = [painted](Texture& self, std::string*) {
    Paint(painted, &self);
    return true;
  };
  cache[key] = t;
  return t;
}

}  // namespace engine
