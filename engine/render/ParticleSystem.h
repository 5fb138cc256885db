#pragma once
// A simple CPU particle system: particles are emitted in bursts (at the start of every cycle) and
// at a rate, fly with a start speed under gravity, shrink or grow and fade over their lifetime.
// It simulates in Update with the game clock, so headless runs behave as windowed ones.
//
// Playing: Play() starts a cycle of `duration` seconds (repeating when `looping`); Stop() stops
// emitting and lets the live particles die out (Stop(true) clears them at once). The system has
// stopped when it emits no more and no particle is alive; then, depending on `stopAction`:
//   None      nothing more
//   Disable   the object is switched off
//   Destroy   the object is destroyed
//   Callback  OnParticleSystemStopped() runs on every ParticleSystemStoppedHandler behaviour of
//             the object
// Listeners added to `onStopped` hear every stop, whatever the stop action.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/Math.h"
#include "engine/render/Material.h"

namespace engine {

class ParticleSystem;

// Implemented by behaviours that want to hear when the particle system on their object stops.
class ParticleSystemStoppedHandler {
 public:
  virtual ~ParticleSystemStoppedHandler() = default;
  virtual void OnParticleSystemStopped() = 0;
};

enum class ParticleSystemStopAction { None = 0, Disable = 1, Destroy = 2, Callback = 3 };
enum class ParticleSystemSimulationSpace { Local = 0, World = 1 };
enum class ParticleSystemShape { Sphere = 0, Cone = 1 };

struct Particle {
  Vec3 position;  // in the simulation space
  Vec3 velocity;
  float age = 0;
  float lifetime = 1;
  float size = 1;
  Color color{1, 1, 1, 1};
};

class ParticleSystem : public Behaviour {
 public:
  unsigned UpdatePhases() const override { return kUsesUpdate; }
  // Emission.
  float duration = 1.0f;
  bool looping = false;
  bool playOnAwake = true;
  float rateOverTime = 0.0f;  // particles a second while emitting
  int burstCount = 10;        // particles at the start of each cycle
  int maxParticles = 500;
  // Particles.
  float startLifetime = 1.0f;
  float startSpeed = 4.0f;
  float startSize = 0.3f;
  float endSizeScale = 0.2f;  // size at the end of life, relative to the start
  Color startColor{1, 0.8f, 0.3f, 1};
  Color endColor{1, 0.3f, 0.1f, 0};
  float gravityModifier = 0.0f;  // times 9.81 m/s^2 downwards
  ParticleSystemShape shape = ParticleSystemShape::Sphere;
  float shapeRadius = 0.1f;
  float coneAngle = 25.0f;  // degrees around the object's up (+Y) axis
  ParticleSystemSimulationSpace simulationSpace = ParticleSystemSimulationSpace::World;
  ParticleSystemStopAction stopAction = ParticleSystemStopAction::None;
  AssetRef<Material> material;

  std::vector<std::function<void(ParticleSystem*)>> onStopped;

  void Play();
  void Stop(bool clear = false);
  void Clear();
  // Emits `count` particles now (outside the emission schedule).
  void Emit(int count);
  // Advances the simulation by `dt` seconds (Update does this with the frame's delta).
  void Simulate(float dt);

  bool isPlaying() const { return emitting_ || !particles_.empty(); }
  bool isEmitting() const { return emitting_; }
  bool isStopped() const { return !isPlaying(); }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }
  float time() const { return cycleTime_; }

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void Fields(FieldVisitor& v) override;

  // Enabled systems in live objects.
  static const std::vector<ParticleSystem*>& Active();

 private:
  void EmitOne();
  float Rand01();
  void ReportStopped();

  std::vector<Particle> particles_;
  bool emitting_ = false;
  bool running_ = false;  // between Play and the stop report
  float cycleTime_ = 0;
  float rateCarry_ = 0;
  uint64_t rng_ = 0x9E3779B97F4A7C15ull;
};

}  // namespace engine
