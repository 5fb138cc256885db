/*
 * Plays one named clip at a time by writing curve values to local positions, angles and scales.
 * Play and Update set the time, Sample evaluates the curves at it, and Bind resolves a path once
 * and keeps the pose found then. Rebind writes those poses back, so a path must be bound before
 * its first curve value is applied.
 */
#include "engine/render/Animator.h"

#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

TILTRUN_COMPONENT(Animator);

void Animator::SetController(std::shared_ptr<AnimatorController> c) {
  // The name has to be read before the move empties `c`.
  controller.path = c ? c->name : std::string();
  controller.ptr = std::move(c);
  current_.clear();
  time_ = 0;
}

bool Animator::HasState(const std::string& state) const { return controller && controller->Find(state); }

Animator::Binding* Animator::Bind(const std::string& path) {
  // A failed lookup is stored too, with an empty `ref`, so a missing child is searched for only
  // once.
  for (auto& [p, b] : bindings_)
    if (p == path) return b.ref ? &b : nullptr;
  Transform* t = path.empty() ? transform() : transform()->Find(path);
  Binding b;
  if (t) {
    b.target = t;
    b.ref = t;
    b.position = t->localPosition();
    b.euler = t->localEulerAngles();
    b.scale = t->localScale();
  }
  bindings_.emplace_back(path, b);
  // Points into `bindings_`; a later Bind may grow the vector and move the entry, so don't keep
  // it.
  return t ? &bindings_.back().second : nullptr;
}

void Animator::Play(const std::string& state, float normalizedTime) {
  const AnimationClip* clip = controller ? controller->Find(state) : nullptr;
  if (!clip) {
    Log::Warning("Animator on " + (gameObject() ? gameObject()->name : std::string("?")) + " has no state " + state);
    return;
  }
  current_ = state;
  time_ = normalizedTime * clip->length;
  // Shows the new pose at once instead of at the next Update.
  Sample();
}

void Animator::Rebind() {
  for (auto& [p, b] : bindings_) {
    if (!b.ref) continue;
    b.target->SetLocalPosition(b.position);
    b.target->SetLocalEulerAngles(b.euler);
    b.target->SetLocalScale(b.scale);
  }
  current_.clear();
  time_ = 0;
  if (controller && !controller->defaultState.empty()) Play(controller->defaultState);
}

float Animator::normalizedTime() const {
  const AnimationClip* clip = controller && !current_.empty() ? controller->Find(current_) : nullptr;
  if (!clip || clip->length <= 0) return 0;
  return time_ / clip->length;
}

void Animator::Sample() {
  const AnimationClip* clip = controller && !current_.empty() ? controller->Find(current_) : nullptr;
  if (!clip) return;
  float t = time_;
  // `time_` itself keeps growing: 2.5 s into a 1 s loop samples at 0.5, while normalizedTime()
  // returns 2.5.
  if (clip->loop && clip->length > 0) t = std::fmod(t, clip->length);
  for (auto& curve : clip->curves) {
    Binding* b = Bind(curve.path);
    if (!b) continue;
    Vec3 v = curve.Evaluate(t);
    switch (curve.property) {
      case AnimatedProperty::Position:
        b->target->SetLocalPosition(v);
        break;
      case AnimatedProperty::Euler:
        b->target->SetLocalEulerAngles(v);
        break;
      case AnimatedProperty::Scale:
        b->target->SetLocalScale(v);
        break;
    }
  }
}

void Animator::Awake() {
  // Bind every animated path up front so Rebind knows the authored pose.
  if (!controller) return;
  for (auto& [name, clip] : controller->states)
    for (auto& c : clip.curves) Bind(c.path);
}

void Animator::OnEnable() {
  if (controller && !controller->defaultState.empty()) Play(controller->defaultState);
}

void Animator::Update() {
  if (current_.empty()) return;
  time_ += Time::deltaTime() * speed;
  Sample();
}

void Animator::Fields(FieldVisitor& v) {
  Behaviour::Fields(v);
  v("controller", controller);
  v("speed", speed);
}

}  // namespace engine
