/*
 * Gives each object an id and a weak handle, and passes destruction and scene moves on to the
 * World.
 */
#include "engine/core/Object.h"

#include <atomic>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace engine {
namespace {
std::atomic<uint64_t> gNextId{1};
}

Object::Object() : id_(gNextId++), handle_(std::make_shared<ObjectHandle>()) { handle_->ptr = this; }

// Every ObjRef shares this handle, so all of them read null from here on.
Object::~Object() { handle_->ptr = nullptr; }

void Object::Destroy(Object* obj, float delaySeconds) {
  if (!obj) return;
  // A zero or negative delay makes the object due at the current frame's tick.
  int64_t at = Time::frameTicks() + (delaySeconds > 0 ? Time::SecondsToTicks(delaySeconds) : 0);
  World::Get().RequestDestroy(obj, at);
}

void Object::DestroyImmediate(Object* obj) {
  if (obj) World::Get().DestroyNow(obj);
}

void Object::DontDestroyOnLoad(Object* obj) {
  GameObject* go = dynamic_cast<GameObject*>(obj);
  if (!go) {
    if (auto* c = dynamic_cast<Component*>(obj)) go = c->gameObject();
  }
  if (!go || go->isTemplate()) return;
  // The root is moved, because a child takes its scene from its root.
  World::Get().MoveToScene(go->transform()->root()->gameObject(), SceneManager::DontDestroyOnLoadScene());
}

}  // namespace engine
