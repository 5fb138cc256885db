/*
 * Builds tweens out of small closures: one captures the start value, one writes the value for a
 * given progress, one measures the distance. The closures share heap state where needed, so the
 * start captured when play begins is what later updates read. Make registers the tween before the
 * caller chains any settings onto it. The path and jump functions at the top are plain geometry,
 * which Path and Jump evaluate as they play.
 */
#include "engine/tween/Tweens.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

// --- path and arc helpers ------------------------------------------------------------------------

std::vector<Vec3> PathPolyline(const std::vector<Vec3>& p, PathType type, int resolution) {
  if (type == PathType::Linear || p.size() < 2) return p;
  int res = std::max(1, resolution);
  std::vector<Vec3> out;
  // For 3 points at resolution 10 this reserves 2 * 10 + 1 = 21 points.
  out.reserve((p.size() - 1) * static_cast<size_t>(res) + 1);
  // Each curve piece needs a neighbour on both sides, so the end points are repeated for indices
  // -1 and size.
  auto at = [&](long i) { return p[static_cast<size_t>(std::clamp<long>(i, 0, static_cast<long>(p.size()) - 1))]; };
  for (long i = 0; i + 1 < static_cast<long>(p.size()); ++i) {
    Vec3 p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
    for (int k = 0; k < res; ++k) {
      float t = static_cast<float>(k) / static_cast<float>(res);
      float t2 = t * t, t3 = t2 * t;
      // At t = 0 the formula gives exactly p1, so every given point lies on the result. The end of
      // a piece is left to the next piece, and the last point is added after the loop.
      out.push_back(0.5f * ((2.0f * p1) + (-p0 + p2) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                            (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3));
    }
  }
  out.push_back(p.back());
  return out;
}

std::vector<float> PolylineLengths(const std::vector<Vec3>& line) {
  std::vector<float> c(line.size(), 0.0f);
  for (size_t i = 1; i < line.size(); ++i) c[i] = c[i - 1] + glm::length(line[i] - line[i - 1]);
  return c;
}

// c must come from PolylineLengths for this same line. A line of no length returns its first
// point.
Vec3 PolylineAt(const std::vector<Vec3>& line, const std::vector<float>& c, float f) {
  if (line.empty()) return Vec3(0);
  if (line.size() == 1 || c.back() <= 0.0f) return line.front();
  float s = Clamp01(f) * c.back();
  // Finds the first point beyond s. With lengths {0, 2, 6} and f = 0.5, s = 3 gives i = 2 and u =
  // (3 - 2) / 4 = 0.25. At f = 1 no point lies beyond, so the last one is returned.
  size_t i = static_cast<size_t>(std::upper_bound(c.begin(), c.end(), s) - c.begin());
  if (i >= c.size()) return line.back();
  if (i == 0) return line.front();
  float seg = c[i] - c[i - 1];
  float u = seg > 0 ? (s - c[i - 1]) / seg : 0.0f;
  return line[i - 1] + (line[i] - line[i - 1]) * u;
}

float JumpOffset(float t, float power, int jumps) {
  int n = std::max(1, jumps);
  float x = Clamp01(t) * static_cast<float>(n);
  float u = x - std::floor(x);
  if (t >= 1.0f) u = 0.0f;
  // A parabola that is 0 at both ends of a hop and `power` in its middle. With 2 jumps, t = 0.25
  // gives u = 0.5, the first peak, and t = 0.5 gives u = 0, the landing between hops.
  return power * 4.0f * u * (1.0f - u);
}

namespace Tweens {
namespace {

TweenPtr Make(Object* target, float duration, Tween::Begin begin, Tween::Apply apply, Tween::Measure measure = {}) {
  auto tw = std::make_shared<Tween>(duration, std::move(begin), std::move(apply), std::move(measure));
  if (target) tw->SetTarget(target);
  TweenSystem::Add(tw);
  return tw;
}

struct VecState {
  Vec3 from{0}, to{0};
};
struct QuatState {
  Quat from{1, 0, 0, 0}, to{1, 0, 0, 0};
};

float AngleBetween(const Quat& a, const Quat& b) {
  float d = std::abs(glm::dot(glm::normalize(a), glm::normalize(b)));
  // The dot product is the cosine of half the angle, hence the doubling. Its sign is dropped
  // because q and -q are the same orientation, and the min keeps rounding from pushing acos out of
  // its range.
  return 2.0f * std::acos(std::min(1.0f, d)) * kRad2Deg;
}

Quat ShortSlerp(Quat a, const Quat& b, float p) {
  if (glm::dot(a, b) < 0.0f) a = -a;
  return glm::slerp(a, b, p);
}

}  // namespace

// Finished loops add whole distances: from 2 to 5 with p = 0.5 and n = 1 gives 2 + 3 * 1.5 = 6.5.
TweenPtr Move(Transform* t, Vec3 to, float duration) {
  auto s = std::make_shared<VecState>();
  s->to = to;
  return Make(
      t, duration,
      [t, s] {
        s->from = t->position();
        return true;
      },
      [t, s](float p, int n) { t->SetPosition(s->from + (s->to - s->from) * (p + static_cast<float>(n))); },
      [s] { return glm::length(s->to - s->from); });
}

TweenPtr LocalMove(Transform* t, Vec3 to, float duration) {
  auto s = std::make_shared<VecState>();
  s->to = to;
  return Make(
      t, duration,
      [t, s] {
        s->from = t->localPosition();
        return true;
      },
      [t, s](float p, int n) { t->SetLocalPosition(s->from + (s->to - s->from) * (p + static_cast<float>(n))); },
      [s] { return glm::length(s->to - s->from); });
}

// The loop count is ignored, so incremental loops repeat the same arc.
TweenPtr Rotate(Transform* t, Vec3 eulerTo, float duration) {
  auto s = std::make_shared<QuatState>();
  s->to = EulerToQuat(eulerTo);
  return Make(
      t, duration,
      [t, s] {
        s->from = t->rotation();
        return true;
      },
      [t, s](float p, int) { t->SetRotation(ShortSlerp(s->from, s->to, p)); },
      [s] { return AngleBetween(s->from, s->to); });
}

// From p = 1 on, the exact end orientation is written, so no slerp rounding remains and an ease
// that overshoots is held there.
TweenPtr LocalRotate(Transform* t, Vec3 eulerTo, float duration) {
  auto s = std::make_shared<QuatState>();
  s->to = EulerToQuat(eulerTo);
  return Make(
      t, duration,
      [t, s] {
        s->from = t->localRotation();
        return true;
      },
      [t, s](float p, int) { t->SetLocalRotation(p >= 1.0f ? s->to : ShortSlerp(s->from, s->to, p)); },
      [s] { return AngleBetween(s->from, s->to); });
}

// The angles are scaled before they become a quaternion, so a full turn is not lost to the
// shortest way: 360 at p = 0.5 is a turn of 180. Multiplying on the right turns about the object's
// own axes.
TweenPtr LocalRotateBy(Transform* t, Vec3 delta, float duration) {
  auto s = std::make_shared<QuatState>();
  return Make(
      t, duration,
      [t, s] {
        s->from = t->localRotation();
        return true;
      },
      [t, s, delta](float p, int n) {
        t->SetLocalRotation(s->from * EulerToQuat(delta * (p + static_cast<float>(n))));
      },
      [delta] { return glm::length(delta); });
}

TweenPtr Scale(Transform* t, Vec3 to, float duration) {
  auto s = std::make_shared<VecState>();
  s->to = to;
  return Make(
      t, duration,
      [t, s] {
        s->from = t->localScale();
        return true;
      },
      [t, s](float p, int n) { t->SetLocalScale(s->from + (s->to - s->from) * (p + static_cast<float>(n))); },
      [s] { return glm::length(s->to - s->from); });
}

// A missing getter starts the tween from 0. Without a target, whatever the callbacks refer to must
// stay alive while the tween plays.
TweenPtr Float(std::function<float()> get, std::function<void(float)> set, float to, float duration, Object* target) {
  auto from = std::make_shared<float>(0.0f);
  return Make(
      target, duration,
      [get, from] {
        *from = get ? get() : 0.0f;
        return true;
      },
      [set, from, to](float p, int n) {
        if (set) set(*from + (to - *from) * (p + static_cast<float>(n)));
      },
      [from, to] { return to - *from; });
}

TweenPtr Value(float from, float to, float duration, std::function<void(float)> onValue, Object* target) {
  return Make(
      target, duration, [] { return true; },
      [onValue, from, to](float p, int n) {
        if (onValue) onValue(from + (to - from) * (p + static_cast<float>(n)));
      },
      [from, to] { return to - from; });
}

// The measured distance is the straight line, without the height of the hops.
TweenPtr Jump(Rigidbody* body, Vec3 to, float power, int jumps, float duration) {
  auto s = std::make_shared<VecState>();
  s->to = to;
  return Make(
      body, duration,
      [body, s] {
        s->from = body->position();
        return true;
      },
      [body, s, power, jumps](float p, int) {
        body->MovePosition(s->from + (s->to - s->from) * p + Vec3(0, JumpOffset(p, power, jumps), 0));
      },
      [s] { return glm::length(s->to - s->from); });
}

// The polyline is computed once, here, and the object is put on its first point rather than led
// there from where it stands. With no points, begin returns false and the tween dies.
TweenPtr Path(Transform* t, std::vector<Vec3> points, float duration, PathType type, int resolution) {
  auto line = std::make_shared<std::vector<Vec3>>(PathPolyline(points, type, resolution));
  auto cum = std::make_shared<std::vector<float>>(PolylineLengths(*line));
  return Make(
      t, duration, [line] { return !line->empty(); },
      [t, line, cum](float p, int n) {
        // Each finished incremental loop shifts the path by its end minus its start, so the next
        // lap begins where the last one ended.
        Vec3 offset = line->empty() ? Vec3(0) : (line->back() - line->front()) * static_cast<float>(n);
        t->SetPosition(PolylineAt(*line, *cum, p) + offset);
      },
      [cum] { return cum->empty() ? 0.0f : cum->back(); });
}

}  // namespace Tweens
}  // namespace engine
