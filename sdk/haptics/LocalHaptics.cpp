/*
 * Turns haptic pulses into a brief wobble of the main camera. A pulse that passes the on switch is
 * counted and sets strength and duration on one shared component, which is created at the first
 * pulse and kept across scene loads. From then on the frame loop drives it: LateUpdate adds an
 * offset and the next Update subtracts it.
 */
#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "sdk/haptics/Haptics.h"

namespace sdk {

namespace {
std::shared_ptr<IHaptics>& Current() {
  static std::shared_ptr<IHaptics> h;
  return h;
}
}  // namespace

IHaptics& Haptics() {
  // After SetHaptics(nullptr) the next call builds a fresh local one, active and with zero counts.
  if (!Current()) Current() = std::make_shared<LocalHaptics>();
  return *Current();
}
void SetHaptics(std::shared_ptr<IHaptics> h) { Current() = std::move(h); }

// Moves the main camera by a small decaying offset after the game has placed it (LateUpdate)
// and takes the offset back at the start of the next frame, so the game's own camera work is
// never disturbed.
class CameraShake : public engine::Behaviour {
 public:
  float amplitude = 0, left = 0, length = 0;
  unsigned UpdatePhases() const override { return kUsesUpdate | kUsesLateUpdate; }
  void Update() override { Restore(); }
  void LateUpdate() override {
    if (left <= 0) return;
    left -= engine::Time::deltaTime();
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return;
    // The time left is already reduced here, so max stops the last step at zero; a heavy pulse
    // with 0.125 of 0.25 seconds left gives k = 0.12 * 0.5 = 0.06.
    float k = amplitude * std::max(0.0f, left / length);
    float phase = static_cast<float>(engine::Time::frameCount());
    applied_ = engine::Vec3(k * std::sin(phase * 2.3f), k * std::cos(phase * 3.1f), 0);
    camera_ = cam->gameObject();
    engine::Transform* t = cam->transform();
    t->SetLocalPosition(t->localPosition() + applied_);
  }

 private:
  void Restore() {
    if (camera_) {
      engine::Transform* t = camera_->transform();
      // Subtracting, rather than writing back a saved position, keeps moves made since LateUpdate.
      t->SetLocalPosition(t->localPosition() - applied_);
    }
    camera_.reset();
    applied_ = engine::Vec3(0, 0, 0);
  }
  engine::ObjRef<engine::GameObject> camera_;
  engine::Vec3 applied_{0, 0, 0};
};
TILTRUN_COMPONENT(CameraShake);

void LocalHaptics::Shake(float amplitude, float seconds) {
  static engine::ObjRef<CameraShake> shake;
  if (!shake) {
    engine::GameObject* go = engine::GameObject::Create("HapticsShake");
    engine::Object::DontDestroyOnLoad(go);
    shake = go->AddComponent<CameraShake>();
  }
  // A new pulse replaces a running one: a light pulse cuts a heavy one down to 0.03 for 0.1
  // seconds.
  shake->amplitude = amplitude;
  shake->left = shake->length = seconds;
}

void LocalHaptics::LightImpact() {
  if (!active_) return;
  ++lightPulses;
  Shake(0.03f, 0.1f);
}

void LocalHaptics::HeavyImpact() {
  if (!active_) return;
  ++heavyPulses;
  Shake(0.12f, 0.25f);
}

}  // namespace sdk
