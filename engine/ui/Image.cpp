#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace engine {

TILTRUN_COMPONENT(Image);

namespace {

// Sprite rectangle to texture coordinates: u0, v0 (bottom), u1, v1 (top). Texture rows run top
// to bottom, so the sprite's bottom edge has the larger v.
Vec4 SpriteUv(const Sprite* s) {
  if (!s || !s->texture || s->texture->width <= 0) return {0, 0, 1, 1};
  float W = static_cast<float>(s->texture->width), H = static_cast<float>(s->texture->height);
  return {s->rect.x / W, (s->rect.y + s->rect.w) / H, (s->rect.x + s->rect.z) / W, s->rect.y / H};
}

}  // namespace

void Image::SetSprite(std::shared_ptr<Sprite> s) {
  sprite.path = s ? s->name : std::string();
  sprite.ptr = std::move(s);
}

void Image::Populate(DrawList2D& out, const Color& c) {
  RectTransform* rt = rectTransform();
  if (!rt) return;
  const Sprite* sp = sprite.get();
  const Texture* tex = sp ? sp->texture.get() : nullptr;
  Vec4 r = rt->rect();
  Vec4 uv = SpriteUv(sp);
  if (preserveAspect && sp && sp->rect.z > 0 && sp->rect.w > 0) {
    float want = sp->rect.z / sp->rect.w;
    if (r.z / r.w > want) {
      float w = r.w * want;
      r.x += (r.z - w) * rt->pivot.x;
      r.z = w;
    } else {
      float h = r.z / want;
      r.y += (r.w - h) * rt->pivot.y;
      r.w = h;
    }
  }
  const Mat4& m = transform()->localToWorldMatrix();
  auto toScreen = [&](Vec2 p) { return Vec2(m * Vec4(p, 0, 1)); };
  auto quad = [&](Vec2 a, Vec2 b, Vec2 ua, Vec2 ub) {
    Vec2 p[4] = {toScreen(a), toScreen({b.x, a.y}), toScreen(b), toScreen({a.x, b.y})};
    Vec2 t[4] = {ua, {ub.x, ua.y}, ub, {ua.x, ub.y}};
    out.AddQuad(tex, p, t, c);
  };
  auto lerpUv = [&](float fx, float fy) { return Vec2(uv.x + (uv.z - uv.x) * fx, uv.y + (uv.w - uv.y) * fy); };

  if (type == ImageType::Sliced && sp && sp->border != Vec4(0)) {
    // Borders in sprite pixels: left, bottom, right, top; drawn at one reference unit a pixel.
    float W = sp->rect.z, H = sp->rect.w;
    float bl = std::min(sp->border.x, r.z / 2), bb = std::min(sp->border.y, r.w / 2);
    float br = std::min(sp->border.z, r.z / 2), bt = std::min(sp->border.w, r.w / 2);
    float xs[4] = {r.x, r.x + bl, r.x + r.z - br, r.x + r.z};
    float ys[4] = {r.y, r.y + bb, r.y + r.w - bt, r.y + r.w};
    float us[4] = {0, sp->border.x / W, 1 - sp->border.z / W, 1};
    float vs[4] = {0, sp->border.y / H, 1 - sp->border.w / H, 1};
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i)
        if (xs[i + 1] > xs[i] && ys[j + 1] > ys[j])
          quad({xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, lerpUv(us[i], vs[j]), lerpUv(us[i + 1], vs[j + 1]));
    return;
  }
  if (type != ImageType::Filled) {
    quad({r.x, r.y}, {r.x + r.z, r.y + r.w}, {uv.x, uv.y}, {uv.z, uv.w});
    return;
  }
  float f = Clamp01(fillAmount);
  if (f <= 0) return;
  if (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) {
    float x0 = 0, x1 = 1, y0 = 0, y1 = 1;
    bool horizontal = fillMethod == FillMethod::Horizontal;
    float& lo = horizontal ? x0 : y0;
    float& hi = horizontal ? x1 : y1;
    if (fillOrigin == 0) hi = f;
    else lo = 1 - f;
    quad({r.x + r.z * x0, r.y + r.w * y0}, {r.x + r.z * x1, r.y + r.w * y1}, lerpUv(x0, y0), lerpUv(x1, y1));
    return;
  }
  // Radial: a fan from the centre, sweeping from the origin side; the outline of the fan follows
  // the rectangle's border (a ray from the centre to the edge at each angle).
  float start = 0;  // angle in degrees, 0 = towards +Y (top), clockwise positive
  switch (fillOrigin) {
    case 0:
      start = 180;
      break;  // bottom
    case 1:
      start = 90;
      break;  // right
    case 2:
      start = 0;
      break;  // top
    default:
      start = 270;
      break;  // left
  }
  float sweep = 360.0f * f;
  int steps = std::max(2, static_cast<int>(std::ceil(sweep / 6.0f)));
  std::vector<Vec2> pts, uvs;
  pts.push_back(toScreen({r.x + r.z * 0.5f, r.y + r.w * 0.5f}));
  uvs.push_back(lerpUv(0.5f, 0.5f));
  for (int i = 0; i <= steps; ++i) {
    float a = (start + (fillClockwise ? 1 : -1) * sweep * i / steps) * kDeg2Rad;
    Vec2 d(std::sin(a), std::cos(a));
    float k = 1.0f / std::max(std::fabs(d.x), std::fabs(d.y));
    Vec2 n = d * k * 0.5f + Vec2(0.5f);  // 0..1 across the rectangle
    pts.push_back(toScreen({r.x + r.z * n.x, r.y + r.w * n.y}));
    uvs.push_back(lerpUv(n.x, n.y));
  }
  // Clockwise fans are wound the other way; the 2D pass draws both sides.
  out.AddFan(tex, pts, uvs, c);
}

void Image::Fields(FieldVisitor& v) {
  Graphic::Fields(v);
  v("sprite", sprite);
  v("type", type);
  v("imageType", type);  // the name templates use: a component's "type" key is its own name
  v("fillMethod", fillMethod);
  v("fillOrigin", fillOrigin);
  v("fillAmount", fillAmount);
  v("fillClockwise", fillClockwise);
  v("preserveAspect", preserveAspect);
}

}  // namespace engine
