#pragma once
// One list of fields per component serves loading from JSON templates, copying in Instantiate
// and inspecting. A component lists its fields once:
//   void ObsSaw::Fields(FieldVisitor& v) { Behaviour::Fields(v); v("_objMove", _objMove); ... }
// Each call hands the visitor a typed, type-erased reference to the field.
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

enum class FieldKind {
  Bool,
  Int,
  Float,
  String,
  Vec2,
  Vec3,
  Vec4,
  Quat,
  IntList,
  FloatList,
  StringList,
  Vec3List,
  Ref,
  RefList,
  Asset,
  AssetList,
};

// How a reference field accepts and picks objects.
struct RefTraits {
  bool (*accepts)(Object*);
  Object* (*pickFrom)(GameObject*);  // the object of the field's type on a game object
};

// How a list of references is sized and indexed.
struct RefListOps {
  size_t (*size)(const void* list);
  void (*resize)(void* list, size_t n);
  ObjRefBase* (*at)(void* list, size_t i);
};

// Resource-backed fields (materials, sprites, templates, clips) are stored by path.
struct AssetTraits {
  // Loads the resource at path into the slot; false when it cannot be loaded.
  bool (*load)(void* slot, const std::string& path);
  const std::string& (*path)(const void* slot);
  void (*copy)(void* dst, const void* src);
};

struct FieldRef {
  FieldKind kind;
  void* ptr;
  const RefTraits* ref = nullptr;
  const AssetTraits* asset = nullptr;
  const RefListOps* list = nullptr;
};

// A resource reference kept with the path it came from.
template <class T>
struct AssetRef {
  std::string path;
  std::shared_ptr<T> ptr;
  T* get() const { return ptr.get(); }
  T* operator->() const { return ptr.get(); }
  explicit operator bool() const { return ptr != nullptr; }
};

// Specialised by each resource type: bool AssetLoad(AssetRef<T>&, const std::string& path).
template <class T>
struct AssetLoader;

namespace detail {
template <class T>
Object* PickFrom(GameObject* go) {
  if constexpr (std::is_same_v<T, GameObject>) return go;
  else if constexpr (std::is_same_v<T, Transform>) return go->transform();
  else return go->GetComponent<T>();
}
template <class T>
bool Accepts(Object* o) {
  return o == nullptr || dynamic_cast<T*>(o) != nullptr;
}
template <class T>
inline const RefTraits kRefTraits{&Accepts<T>, &PickFrom<T>};

template <class T>
inline const RefListOps kRefListOps{
    [](const void* l) { return static_cast<const std::vector<ObjRef<T>>*>(l)->size(); },
    [](void* l, size_t n) { static_cast<std::vector<ObjRef<T>>*>(l)->resize(n); },
    [](void* l, size_t i) -> ObjRefBase* { return &(*static_cast<std::vector<ObjRef<T>>*>(l))[i]; }};

template <class T>
bool AssetLoad(void* slot, const std::string& path) {
  auto* a = static_cast<AssetRef<T>*>(slot);
  a->path = path;
  a->ptr = AssetLoader<T>::Load(path);
  return a->ptr != nullptr || path.empty();
}
template <class T>
const std::string& AssetPath(const void* slot) {
  return static_cast<const AssetRef<T>*>(slot)->path;
}
template <class T>
void AssetCopy(void* dst, const void* src) {
  *static_cast<AssetRef<T>*>(dst) = *static_cast<const AssetRef<T>*>(src);
}
template <class T>
inline const AssetTraits kAssetTraits{&AssetLoad<T>, &AssetPath<T>, &AssetCopy<T>};
}  // namespace detail

class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;
  virtual void Field(const char* name, const FieldRef& field) = 0;

  void operator()(const char* n, bool& v) { Field(n, {FieldKind::Bool, &v}); }
  void operator()(const char* n, int& v) { Field(n, {FieldKind::Int, &v}); }
  void operator()(const char* n, float& v) { Field(n, {FieldKind::Float, &v}); }
  void operator()(const char* n, std::string& v) { Field(n, {FieldKind::String, &v}); }
  void operator()(const char* n, Vec2& v) { Field(n, {FieldKind::Vec2, &v}); }
  void operator()(const char* n, Vec3& v) { Field(n, {FieldKind::Vec3, &v}); }
  void operator()(const char* n, Vec4& v) { Field(n, {FieldKind::Vec4, &v}); }
  void operator()(const char* n, Quat& v) { Field(n, {FieldKind::Quat, &v}); }
  void operator()(const char* n, std::vector<int>& v) { Field(n, {FieldKind::IntList, &v}); }
  void operator()(const char* n, std::vector<float>& v) { Field(n, {FieldKind::FloatList, &v}); }
  void operator()(const char* n, std::vector<std::string>& v) { Field(n, {FieldKind::StringList, &v}); }
  void operator()(const char* n, std::vector<Vec3>& v) { Field(n, {FieldKind::Vec3List, &v}); }

  template <class E>
  requires std::is_enum_v<E> &&(sizeof(E) == sizeof(int)) void operator()(const char* n, E& v) {
    Field(n, {FieldKind::Int, &v});
  }
  template <class T>
  void operator()(const char* n, ObjRef<T>& r) {
    Field(n, {FieldKind::Ref, static_cast<ObjRefBase*>(&r), &detail::kRefTraits<T>});
  }
  template <class T>
  void operator()(const char* n, std::vector<ObjRef<T>>& r) {
    Field(n, {FieldKind::RefList, &r, &detail::kRefTraits<T>, nullptr, &detail::kRefListOps<T>});
  }
  template <class T>
  void operator()(const char* n, AssetRef<T>& a) {
    Field(n, {FieldKind::Asset, &a, nullptr, &detail::kAssetTraits<T>});
  }
};

}  // namespace engine

namespace engine {
struct Material;
struct Sprite;
struct Texture;
struct TextAsset;
class ObjectTemplate;
template <>
struct AssetLoader<Material> {
  static std::shared_ptr<Material> Load(const std::string& path);
};
template <>
struct AssetLoader<Sprite> {
  static std::shared_ptr<Sprite> Load(const std::string& path);
};
template <>
struct AssetLoader<Texture> {
  static std::shared_ptr<Texture> Load(const std::string& path);
};
template <>
struct AssetLoader<const TextAsset> {
  static std::shared_ptr<const TextAsset> Load(const std::string& path);
};
template <>
struct AssetLoader<const ObjectTemplate> {
  static std::shared_ptr<const ObjectTemplate> Load(const std::string& path);
};
}  // namespace engine
