#pragma once
// The live objects of the process and the order in which they are called. The frame loop drives
// it; game code uses GameObject, Object::Destroy, Instantiate and SceneManager instead.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"

namespace engine {

class ObjectTemplate;

class World {
 public:
  static World& Get();

  // Makes a detached tree (built by a template or a copy) live in `scene`: registers every
  // object and component, then runs Awake and OnEnable where active, depth first.
  GameObject* Adopt(std::vector<std::unique_ptr<GameObject>> tree, Scene* scene, Transform* parent);

  void RunStarts();
  void RunFixedUpdate();
  void RunUpdate();
  void RunLateUpdate();
  void SendApplicationPause(bool paused);
  // Deferred destruction of everything asked for this frame (and timed destroys now due).
  void ProcessDestroys();

  void RequestDestroy(Object* obj, int64_t atTick);
  void DestroyNow(Object* obj);
  void DestroyScene(Scene* scene);
  void MoveToScene(GameObject* root, Scene* scene);
  void Clear();

  size_t objectCount() const { return objects_.size(); }
  const std::vector<Behaviour*>& behaviours() const { return behaviours_; }

  // Lifecycle hooks the GameObject calls.
  void OnComponentAttached(GameObject* go, Component* c);
  void OnActivated(GameObject* go);
  void OnDeactivated(GameObject* go);
  void OnBehaviourEnabled(Behaviour* b, bool on);

  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (auto& o : objects_) {
      if (o->destroying_ || (!includeInactive && !o->activeInHierarchy())) continue;
      if (T* t = o->template GetComponent<T>()) return t;
    }
    return nullptr;
  }
  template <class T>
  void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false) const {
    for (auto& o : objects_) {
      if (o->destroying_ || (!includeInactive && !o->activeInHierarchy())) continue;
      o->template GetComponents<T>(out);
    }
  }
  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }

 private:
  void Register(std::unique_ptr<GameObject> go);
  void AwakeAndEnable(GameObject* go);
  void DisableTree(GameObject* go);
  void DestroyTree(GameObject* go, bool detach);
  void DestroyComponent(Component* c);
  void Compact();
  static void MarkDestroying(GameObject* go);

  std::vector<std::unique_ptr<GameObject>> objects_;
  void Track(Behaviour* b);
  void Untrack(Behaviour* b);
  // A behaviour just switched on that has not started waits for its Start; only such behaviours
  // are looked at before a frame, so thousands of objects kept switched off cost nothing.
  void QueueStart(Behaviour* b);
  void UnqueueStart(Behaviour* b);
  // [0] every behaviour, [1..3] those using FixedUpdate, Update, LateUpdate; each in creation
  // order, with holes compacted between frames.
  std::vector<Behaviour*> lists_[4];
  std::vector<Behaviour*>& behaviours_ = lists_[0];
  std::vector<Behaviour*> pendingStart_;
  struct PendingDestroy {
    ObjRef<Object> target;
    int64_t atTick;
  };
  std::vector<PendingDestroy> pendingDestroy_;
  bool holes_ = false;
};

// Finds the first active component of type T in the loaded scenes.
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
  return World::Get().FindObjectOfType<T>(includeInactive);
}

}  // namespace engine
