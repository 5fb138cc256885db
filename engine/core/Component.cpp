/*
 * Names components by their dynamic type, lists the enabled flag for templates and copies, and
 * passes changes of it on to the world.
 */
#include "engine/core/Component.h"

#include <typeindex>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Hierarchy.h"
#include "engine/core/World.h"

namespace engine {

const char* Component::TypeName() const { return ComponentRegistry::NameOf(typeid(*this)); }

void Component::Fields(FieldVisitor&) {}

void Behaviour::Fields(FieldVisitor& v) {
  Component::Fields(v);
  v("enabled", enabled_);
}

bool Behaviour::isActiveAndEnabled() const {
  return enabled_ && gameObject() && gameObject()->activeInHierarchy() && !IsDestroying();
}

void Behaviour::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  HierarchyChanged();
  // On a template only the flag changes; otherwise the world is told once enabled_ already holds
  // the new value.
  if (gameObject() && !gameObject()->isTemplate()) World::Get().OnBehaviourEnabled(this, on);
}

}  // namespace engine
