#pragma once
// Base of every engine object, and ObjRef: the weak handle game code holds instead of pointers.
#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class Object;

// Shared by an object and every ObjRef to it; cleared when the object is destroyed.
struct ObjectHandle {
  Object* ptr = nullptr;
};

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  std::string name;

  uint64_t GetInstanceID() const { return id_; }
  const std::shared_ptr<ObjectHandle>& handle() const { return handle_; }
  // True once Destroy has been asked for (the object still exists until the end of the frame).
  bool IsDestroying() const { return destroying_; }

  // Deferred destruction at the end of the frame (after `delaySeconds` of game time when given).
  static void Destroy(Object* obj, float delaySeconds = 0.0f);
  static void DestroyImmediate(Object* obj);
  // Keeps a scene object (and its whole tree) alive across scene loads.
  static void DontDestroyOnLoad(Object* obj);

 protected:
  friend class World;
  bool destroying_ = false;

 private:
  uint64_t id_;
  std::shared_ptr<ObjectHandle> handle_;
};

class ObjRefBase {
 public:
  Object* raw() const { return h_ ? h_->ptr : nullptr; }
  void setRaw(Object* o) {
    if (o) h_ = o->handle();
    else h_.reset();
  }

 protected:
  std::shared_ptr<ObjectHandle> h_;
};

// A weak reference: tests false once its object has been destroyed.
template <class T>
class ObjRef : public ObjRefBase {
 public:
  ObjRef() = default;
  ObjRef(std::nullptr_t) {}
  ObjRef(T* obj) { setRaw(obj); }  // NOLINT: implicit on purpose, like assigning a reference

  T* get() const { return static_cast<T*>(raw()); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return raw() != nullptr; }
  bool operator==(const ObjRef& o) const { return raw() == o.raw(); }
  bool operator==(const T* o) const { return get() == o; }
  void reset() { h_.reset(); }
};

}  // namespace engine
