/*
 * Keeps the obstacle name list alive across scene loads, but only for the instance that
 * CheckInstance accepts.
 */
#include "game/run/ResourceManager.h"

#include "engine/core/ComponentRegistry.h"

TILTRUN_COMPONENT(ResourceManager);

void ResourceManager::Awake() {
  if (!CheckInstance()) return;
  engine::Object::DontDestroyOnLoad(gameObject());
}

void ResourceManager::Fields(engine::FieldVisitor& v) {
  SingletonMonoBehavior::Fields(v);
  v("_obstacles", _obstacles);
}
