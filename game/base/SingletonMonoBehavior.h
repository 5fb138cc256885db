#pragma once
// Scene-object singletons: Instance() takes the object of type T found in the loaded scenes, or
// makes a new object named after the type with a T on it. A second T destroys itself (component
// and object) with the warning "has instance destory <type>"; the first stays.
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/base/TypeName.h"

template <class T>
class SingletonMonoBehavior : public engine::Behaviour {
 public:
  static T* Instance() {
    if (!_Instance) {
      T* found = engine::FindObjectOfType<T>();
      if (!found) found = engine::GameObject::Create(TypeNameOf<T>())->template AddComponent<T>();
      _Instance = found;
    }
    return _Instance.get();
  }
  static bool HasInstance() { return static_cast<bool>(_Instance); }

  void Awake() override { CheckInstance(); }

 protected:
  // True when this object is the instance; otherwise it has removed itself.
  bool CheckInstance() {
    T* self = static_cast<T*>(this);
    if (!_Instance) {
      _Instance = self;
      return true;
    }
    if (_Instance.get() == self) return true;
    engine::Log::Warning("has instance destory " + TypeNameOf<T>());
    engine::Object::Destroy(this);
    engine::Object::Destroy(gameObject());
    return false;
  }
  bool IsInstance() const { return _Instance.get() == static_cast<const T*>(this); }

  static inline engine::ObjRef<T> _Instance;
};
