/*
 * Runs one effect from Play to its stop report. Play resets the cycle and emits a burst; each
 * Update passes the frame time to Simulate, which emits what is due, ages and moves the particles,
 * removes the expired and calls ReportStopped once emission has ended and none is left. running_
 * spans that whole life, so one Play gives at most one report.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace engine {

TILTRUN_COMPONENT(ParticleSystem);

namespace {
std::vector<ParticleSystem*>& List() {
  static std::vector<ParticleSystem*> list;
  return list;
}
}  // namespace

const std::vector<ParticleSystem*>& ParticleSystem::Active() { return List(); }

// A private generator: effects must not consume the game's seeded random sequence.
float ParticleSystem::Rand01() {
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 7;
  rng_ ^= rng_ << 17;
  // The top 24 bits over 2^24: a float holds them exactly, so the result is at least 0 and always
  // below 1.
  return static_cast<float>(rng_ >> 40) / static_cast<float>(1ull << 24);
}

void ParticleSystem::Play() {
  emitting_ = true;
  running_ = true;
  cycleTime_ = 0;
  rateCarry_ = 0;
  Emit(burstCount);
}

void ParticleSystem::Stop(bool clear) {
  emitting_ = false;
  if (clear) particles_.clear();
  if (running_ && particles_.empty()) ReportStopped();
}

void ParticleSystem::Clear() { particles_.clear(); }

void ParticleSystem::Emit(int count) {
  for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) EmitOne();
}

void ParticleSystem::EmitOne() {
  Vec3 dir;
  if (shape == ParticleSystemShape::Cone) {
    float a = Rand01() * coneAngle * kDeg2Rad, b = Rand01() * 6.2831853f;
    dir = {std::sin(a) * std::cos(b), std::cos(a), std::sin(a) * std::sin(b)};
  } else {
    // An even height z with an even angle spreads directions evenly over the sphere; the max
    // guards the root against rounding below zero.
    float z = Rand01() * 2 - 1, b = Rand01() * 6.2831853f, r = std::sqrt(std::max(0.0f, 1 - z * z));
    dir = {r * std::cos(b), z, r * std::sin(b)};
  }
  Particle p;
  p.position = dir * shapeRadius;
  p.velocity = dir * startSpeed;
  p.lifetime = std::max(0.001f, startLifetime);
  p.size = startSize;
  p.color = startColor;
  // World particles are placed once here and stay behind when the object moves; local ones are
  // left relative to it.
  if (simulationSpace == ParticleSystemSimulationSpace::World && transform()) {
    p.position = transform()->TransformPoint(p.position);
    p.velocity = transform()->TransformDirection(p.velocity);
  }
  particles_.push_back(p);
}

void ParticleSystem::Simulate(float dt) {
  if (!running_) return;
  if (emitting_) {
    cycleTime_ += dt;
    float emitFor = dt;
    if (cycleTime_ >= duration) {
      if (looping) {
        emitFor = dt;
        // A long step may cross several cycles: with duration 1, time 0.9 plus a step of 2.2 is
        // 3.1, which gives three bursts and leaves 0.1. A duration of 0 must not enter, or the
        // loop would never end.
        while (cycleTime_ >= duration && duration > 0) {
          cycleTime_ -= duration;
          Emit(burstCount);
        }
      } else {
        // Only the part of the step before the end emits: duration 1, time 0.9 and step 0.3 give
        // 0.3 - 0.2 = 0.1 s.
        emitFor = std::max(0.0f, dt - (cycleTime_ - duration));
        emitting_ = false;
      }
    }
    // Fractions carry over: 16 a second in steps of 1/64 s adds 0.25 each time, so every fourth
    // step emits one.
    rateCarry_ += rateOverTime * emitFor;
    int n = static_cast<int>(rateCarry_);
    rateCarry_ -= static_cast<float>(n);
    Emit(n);
  }
  Vec3 g(0, -9.81f * gravityModifier, 0);
  for (auto& p : particles_) {
    p.age += dt;
    p.velocity += g * dt;
    p.position += p.velocity * dt;
    float t = Clamp01(p.age / p.lifetime);
    p.size = startSize * (1.0f + (endSizeScale - 1.0f) * t);
    p.color = startColor + (endColor - startColor) * t;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
  if (!emitting_ && particles_.empty()) ReportStopped();
}

void ParticleSystem::ReportStopped() {
  // Cleared first, so that a listener calling Stop does not set off a second report.
  running_ = false;
  ObjRef<ParticleSystem> self(this);
  // Walks a copy, because a listener may add or remove listeners; self is tested because one may
  // destroy the system.
  auto listeners = onStopped;
  for (auto& fn : listeners) {
    if (!self) return;
    if (fn) fn(this);
  }
  if (!self || !gameObject()) return;
  switch (stopAction) {
    case ParticleSystemStopAction::None:
      break;
    case ParticleSystemStopAction::Disable:
      gameObject()->SetActive(false);
      break;
    case ParticleSystemStopAction::Destroy:
      Object::Destroy(gameObject());
      break;
    case ParticleSystemStopAction::Callback: {
      // Collected before the calls, since a handler may change the component list being walked.
      std::vector<ObjRef<Component>> handlers;
      for (auto& c : gameObject()->components())
        if (dynamic_cast<ParticleSystemStoppedHandler*>(c.get())) handlers.emplace_back(c.get());
      for (auto& h : handlers)
        if (h) dynamic_cast<ParticleSystemStoppedHandler*>(h.get())->OnParticleSystemStopped();
      break;
    }
  }
}

void ParticleSystem::OnEnable() {
  List().push_back(this);
  if (playOnAwake) Play();
}

void ParticleSystem::OnDisable() {
  std::erase(List(), this);
  // Switching the object off stops the effect quietly, as a pooled effect expects.
  particles_.clear();
  emitting_ = false;
  running_ = false;
}

void ParticleSystem::Update() { Simulate(Time::deltaTime()); }

void ParticleSystem::Fields(FieldVisitor& v) {
  Behaviour::Fields(v);
  v("duration", duration);
  v("looping", looping);
  v("playOnAwake", playOnAwake);
  v("rateOverTime", rateOverTime);
  v("burstCount", burstCount);
  v("maxParticles", maxParticles);
  v("startLifetime", startLifetime);
  v("startSpeed", startSpeed);
  v("startSize", startSize);
  v("endSizeScale", endSizeScale);
  v("startColor", startColor);
  v("endColor", endColor);
  v("gravityModifier", gravityModifier);
  v("shape", shape);
  v("shapeRadius", shapeRadius);
  v("coneAngle", coneAngle);
  v("simulationSpace", simulationSpace);
  v("stopAction", stopAction);
  v("material", material);
}

}  // namespace engine
