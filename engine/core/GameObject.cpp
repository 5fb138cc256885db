/*
 * Builds scene objects, attaches their components and works out whether they are active. A new
 * object goes to the World inside a one-element tree, and the World hears of later attachments and
 * on/off changes only while live_ is set. The active state is cached per object and pushed down
 * the tree, so reading it never climbs the parents.
 */
#include "engine/core/GameObject.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Hierarchy.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"

namespace engine {

GameObject::GameObject() {
  auto t = std::make_unique<Transform>();
  transform_ = t.get();
  t->gameObject_ = this;
  t->name = name;
  components_.push_back(std::move(t));
}

GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name) {
  std::vector<std::unique_ptr<GameObject>> tree;
  tree.push_back(std::unique_ptr<GameObject>(new GameObject()));
  tree[0]->name = std::move(name);
  return World::Get().Adopt(std::move(tree), SceneManager::GetActiveScene(), nullptr);
}

GameObject* GameObject::Find(std::string_view name) {
  for (auto& o : World::Get().objects())
    if (o->activeInHierarchy() && !o->IsDestroying() && o->name == name) return o.get();
  return nullptr;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
  for (auto& o : World::Get().objects())
    if (o->activeInHierarchy() && !o->IsDestroying() && o->tag == tag) return o.get();
  return nullptr;
}

Scene* GameObject::scene() const {
  // Only roots carry scene_; SetParent clears it on children, so the answer comes from the top of
  // the chain.
  const Transform* t = transform_;
  while (t->parent()) t = t->parent();
  return t->gameObject()->scene_;
}

void GameObject::Attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->gameObject_ = this;
  components_.push_back(std::move(c));
  HierarchyChanged();
  if (live_) World::Get().OnComponentAttached(this, raw);
}

Component* GameObject::AddComponent(std::string_view typeName) {
  auto c = ComponentRegistry::Create(typeName);
  if (!c) {
    Log::Error("AddComponent: unknown component type " + std::string(typeName));
    return nullptr;
  }
  Component* raw = c.get();
  Attach(std::move(c));
  return raw;
}

void GameObject::RecomputeActive(bool parentActive) {
  // activeSelf_ is left alone when a parent goes off, so a child with its own switch on comes back
  // when the parent does.
  activeInHierarchy_ = parentActive && activeSelf_;
  for (Transform* c : transform_->children()) c->gameObject()->RecomputeActive(activeInHierarchy_);
}

void GameObject::SetActive(bool on) {
  if (activeSelf_ == on) return;
  activeSelf_ = on;
  HierarchyChanged();
  // Taken before the recompute so that only a real change reaches the World; under an inactive
  // parent it is false before and after.
  bool was = activeInHierarchy_;
  Transform* p = transform_->parent();
  RecomputeActive(p ? p->gameObject()->activeInHierarchy() : true);
  if (!live_) return;
  if (was && !activeInHierarchy_) World::Get().OnDeactivated(this);
  else if (!was && activeInHierarchy_) World::Get().OnActivated(this);
}

}  // namespace engine
