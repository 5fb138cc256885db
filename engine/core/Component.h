#pragma once
// Components hang on game objects. Behaviours get the per-frame and lifecycle callbacks:
//   Awake, OnEnable   inside Instantiate/AddComponent (or at first activation when inactive)
//   Start             before the behaviour's first FixedUpdate or Update
//   FixedUpdate       every fixed step (0.02 s), before Update
//   Update, LateUpdate every frame; routines resume between them
//   OnDisable         when the behaviour or its object is switched off (routines stop with the object)
//   OnDestroy         at the end of the frame in which Destroy was asked for
//   OnApplicationPause when the app loses or regains the foreground
#include <string>

#include "engine/core/Object.h"

namespace engine {

class GameObject;
class Transform;
class FieldVisitor;
class Collider;
class Routine;
class Coroutine;

class Component : public Object {
 public:
  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;
  // Registered type name ("Transform", "PathFollower", ...).
  const char* TypeName() const;

  // Lists the fields that templates set and Instantiate copies. Call the base first.
  virtual void Fields(FieldVisitor& v);

 private:
  friend class GameObject;
  friend class World;
  friend class ObjectBuilder;
  GameObject* gameObject_ = nullptr;
};

class Behaviour : public Component {
 public:
  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  bool isActiveAndEnabled() const;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnTriggerEnter(Collider* /*other*/) {}

  void Fields(FieldVisitor& v) override;

  // Which of FixedUpdate, Update and LateUpdate this behaviour uses; the frame calls only those.
  // Data components on thousands of objects (renderers, colliders, road pieces) say none, so they
  // cost nothing per frame. Asked once, when the behaviour joins the world.
  enum : unsigned { kUsesFixedUpdate = 1, kUsesUpdate = 2, kUsesLateUpdate = 4, kUsesAll = 7 };
  virtual unsigned UpdatePhases() const { return kUsesAll; }

  // Routines hosted by this behaviour (see engine/routine/Routine.h).
  Coroutine StartCoroutine(Routine routine, std::string name = {});
  void StopCoroutine(const Coroutine& handle);
  void StopCoroutine(const Routine& routine);
  void StopCoroutine(const std::string& name);
  void StopAllCoroutines();

 private:
  friend class World;
  friend class GameObject;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;       // OnEnable ran and OnDisable has not yet
  int slots_[4] = {-1, -1, -1, -1};  // places in the world's lists: all, fixed, update, late
  int startSlot_ = -1;               // place in the world's list of behaviours waiting for Start
};

}  // namespace engine
