#pragma once
// Object templates (trees of objects and components described in JSON) and copying: Instantiate
// works on a template and on a live object alike. References inside the copied tree point to
// the copy's own objects; references to outside objects are kept.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"

namespace engine {

class Scene;

// A loaded template: a detached tree that never takes part in the frame.
class ObjectTemplate {
 public:
  ObjectTemplate();
  ~ObjectTemplate();
  GameObject* root() const { return objects_.empty() ? nullptr : objects_[0].get(); }
  std::string path;

  // Builds a template from JSON text (see engine/core/TemplateJson.cpp for the format).
  // Null and `error` filled when the text is not a valid template.
  static std::shared_ptr<ObjectTemplate> FromJson(std::string_view text, std::string* error,
                                                  std::string_view sourceName = {});

 private:
  friend class ObjectBuilder;
  std::vector<std::unique_ptr<GameObject>> objects_;
};

GameObject* Instantiate(const ObjectTemplate& original, Transform* parent = nullptr);
GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr, bool worldPositionStays = false);
GameObject* Instantiate(const GameObject* original, const Vec3& position, const Quat& rotation,
                        Transform* parent = nullptr);

template <class T>
T* Instantiate(const T* componentOfOriginal, Transform* parent = nullptr) {
  const GameObject* src = componentOfOriginal->gameObject();
  std::vector<T*> before;
  src->GetComponents(before);
  size_t index = 0;
  while (index < before.size() && before[index] != componentOfOriginal) ++index;
  GameObject* copy = Instantiate(src, parent);
  std::vector<T*> after;
  if (copy) copy->GetComponents(after);
  return index < after.size() ? after[index] : nullptr;
}

// Loads a scene file's objects into `scene`. Errors are logged; what could be built is kept.
bool LoadSceneObjects(std::string_view text, Scene* scene, std::string_view sourceName);

}  // namespace engine
