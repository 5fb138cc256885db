#pragma once
// Plays named states of an AnimatorController on the object's transforms:
//   {"type": "Animator", "controller": "Anim/UICharacter"}
//   animator->Play("Dance2");
// The default state plays when the object is switched on. Rebind() puts every animated transform
// back to the pose it had when the animator first bound it and returns to the default state.
// A looping state repeats; a non-looping one holds its last frame.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/AnimatorController.h"

namespace engine {

class Transform;

class Animator : public Behaviour {
 public:
  unsigned UpdatePhases() const override { return kUsesUpdate; }
  AssetRef<AnimatorController> controller;
  float speed = 1.0f;

  void SetController(std::shared_ptr<AnimatorController> c);
  // Starts the state from `normalizedTime` (0..1 of its length). Unknown states log a warning
  // and change nothing.
  void Play(const std::string& state, float normalizedTime = 0.0f);
  void Rebind();
  bool HasState(const std::string& state) const;
  const std::string& currentState() const { return current_; }
  bool IsInState(const std::string& state) const { return current_ == state; }
  // Time in the current state over its length; above 1 once a non-looping state has ended.
  float normalizedTime() const;
  // Applies the current state at its current time (Update does this after advancing).
  void Sample();

  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void Fields(FieldVisitor& v) override;

 private:
  struct Binding {
    Transform* target = nullptr;
    ObjRef<Transform> ref;
    Vec3 position, euler, scale;
  };
  Binding* Bind(const std::string& path);

  std::string current_;
  float time_ = 0;
  std::vector<std::pair<std::string, Binding>> bindings_;
};

}  // namespace engine
