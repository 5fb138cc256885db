/*
 * Keeps the live objects and turns their state changes into Behaviour callbacks. Adopt takes a
 * tree in, tracks its behaviours and runs Awake and OnEnable straight away, while Start waits in
 * pendingStart_ until RunStarts; the update passes skip whatever has not started. Destruction is
 * usually queued by RequestDestroy and carried out by ProcessDestroys. Callbacks can create,
 * switch or destroy objects in the middle of a loop, so flags are set before the call they guard,
 * and a removed behaviour leaves a null in its list, which keeps the slots stored in the others
 * valid until Compact.
 */
#include "engine/core/World.h"

#include <algorithm>

#include "engine/core/Hierarchy.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/routine/Routine.h"

namespace engine {

World& World::Get() {
  static World* w = new World();  // lives until exit; objects are torn down by Clear()
  return *w;
}

namespace {
void CollectTree(GameObject* go, std::vector<GameObject*>& out) {
  out.push_back(go);
  for (Transform* c : go->transform()->children()) CollectTree(c->gameObject(), out);
}
}  // namespace

// worldIndex_ takes the size before the push, which is the slot the object lands in; DestroyTree
// uses it to find the owner without a search.
void World::Register(std::unique_ptr<GameObject> go) {
  GameObject* raw = go.get();
  raw->live_ = true;
  raw->isTemplate_ = false;
  raw->worldIndex_ = objects_.size();
  objects_.push_back(std::move(go));
  for (auto& c : raw->components_)
    if (auto* b = dynamic_cast<Behaviour*>(c.get())) Track(b);
}

GameObject* World::Adopt(std::vector<std::unique_ptr<GameObject>> tree, Scene* scene, Transform* parent) {
  if (tree.empty()) return nullptr;
  HierarchyChanged();
  GameObject* root = tree[0].get();
  if (parent) {
    root->transform_->parent_ = parent;
    parent->children_.push_back(root->transform_);
    // A parented object carries no scene of its own; its root is what a scene lists.
    root->scene_ = nullptr;
  } else {
    root->scene_ = scene;
    if (scene) scene->roots.push_back(root);
  }
  root->transform_->dirty_ = false;
  root->transform_->MarkDirty();
  // Register moves the ownership out of `tree`, so the raw pointers are kept here for the passes
  // below.
  std::vector<GameObject*> objs;
  objs.reserve(tree.size());
  for (auto& go : tree) {
    objs.push_back(go.get());
    Register(std::move(go));
  }
  root->RecomputeActive(parent ? parent->gameObject()->activeInHierarchy() : true);
  // Starts follow the order of the tree, whatever the Awakes below create meanwhile.
  for (GameObject* o : objs) {
    // With an empty queue and one behaviour on each of A and B, A takes slot 0 and B slot 1; an
    // object C made by A's Awake gets slot 2 and starts after both. The later QueueStart calls for
    // A and B find startSlot_ set and do nothing.
    if (!o->activeInHierarchy_) continue;
    for (auto& c : o->components_)
      if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->enabled_) QueueStart(b);
  }
  AwakeAndEnable(root);
  return root;
}

// Runs again on every activation of the tree: awoken_ limits Awake to the first pass, and
// enabledCalled_ pairs each OnEnable with one OnDisable.
void World::AwakeAndEnable(GameObject* go) {
  if (!go->activeInHierarchy_ || go->destroying_) return;
  // Goes by index because an Awake or OnEnable may add components and reallocate the vector.
  for (size_t i = 0; i < go->components_.size(); ++i) {
    auto* b = dynamic_cast<Behaviour*>(go->components_[i].get());
    if (!b || b->destroying_) continue;
    // A disabled behaviour on an active object still gets its Awake; only Start and OnEnable
    // depend on enabled_.
    if (!b->awoken_) {
      if (b->enabled_) QueueStart(b);
      b->awoken_ = true;
      b->Awake();
      if (!go->activeInHierarchy_ || go->destroying_) return;
    }
    if (b->enabled_ && !b->enabledCalled_ && !b->destroying_) {
      b->enabledCalled_ = true;
      QueueStart(b);
      b->OnEnable();
      if (!go->activeInHierarchy_ || go->destroying_) return;
    }
  }
  // Walks a copy, since callbacks may attach or detach children and change the vector during the
  // loop.
  std::vector<Transform*> children = go->transform_->children_;
  for (Transform* c : children) AwakeAndEnable(c->gameObject());
}

// On an inactive object the behaviour is only tracked; its Awake comes from AwakeAndEnable once
// the object is activated.
void World::OnComponentAttached(GameObject* go, Component* c) {
  auto* b = dynamic_cast<Behaviour*>(c);
  if (!b) return;
  Track(b);
  if (go->activeInHierarchy_) {
    if (b->enabled_) QueueStart(b);
    b->awoken_ = true;
    b->Awake();
    // Awake may have switched the behaviour or its object, so all is checked again. If it toggled
    // enabled_, OnBehaviourEnabled may already have called OnEnable, which enabledCalled_ shows.
    if (b->enabled_ && go->activeInHierarchy_ && !b->destroying_ && !b->enabledCalled_) {
      b->enabledCalled_ = true;
      QueueStart(b);
      b->OnEnable();
    }
  }
}

void World::OnActivated(GameObject* go) { AwakeAndEnable(go); }

void World::DisableTree(GameObject* go) {
  std::vector<GameObject*> tree;
  CollectTree(go, tree);
  for (GameObject* o : tree) {
    for (size_t i = 0; i < o->components_.size(); ++i) {
      auto* b = dynamic_cast<Behaviour*>(o->components_[i].get());
      if (!b) continue;
      StopRoutinesOf(b);
      // Expects the active, enabled or destroying flags to be up to date before the call. A
      // behaviour whose object an earlier OnDisable switched on again fails this test and stays
      // enabled.
      if (b->enabledCalled_ && (!o->activeInHierarchy_ || !b->enabled_ || o->destroying_)) {
        b->enabledCalled_ = false;
        b->OnDisable();
      }
    }
  }
}

void World::OnDeactivated(GameObject* go) { DisableTree(go); }

// Switching off leaves a pending Start in the queue: RunStarts drops it if the behaviour is still
// off, and the next switch-on queues it anew.
void World::OnBehaviourEnabled(Behaviour* b, bool on) {
  GameObject* go = b->gameObject();
  if (!go->live_) return;
  if (on) {
    if (!go->activeInHierarchy_ || b->destroying_) return;
    if (!b->awoken_) {
      b->awoken_ = true;
      b->Awake();
    }
    if (!b->enabledCalled_ && b->enabled_) {
      b->enabledCalled_ = true;
      QueueStart(b);
      b->OnEnable();
    }
  } else if (b->enabledCalled_) {
    b->enabledCalled_ = false;
    b->OnDisable();
  }
}

// A startSlot_ of -1 means not queued, so repeated calls add one entry at most.
void World::QueueStart(Behaviour* b) {
  if (b->started_ || b->startSlot_ >= 0) return;
  b->startSlot_ = static_cast<int>(pendingStart_.size());
  pendingStart_.push_back(b);
}

void World::UnqueueStart(Behaviour* b) {
  int slot = b->startSlot_;
  if (slot >= 0 && static_cast<size_t>(slot) < pendingStart_.size() && pendingStart_[static_cast<size_t>(slot)] == b)
    pendingStart_[static_cast<size_t>(slot)] = nullptr;
  b->startSlot_ = -1;
}

// Those switched off again before their first frame wait for the next switch-on. Behaviours
// switched on by a Start wait for the next frame.
void World::RunStarts() {
  size_t n = pendingStart_.size();
  for (size_t i = 0; i < n; ++i) {
    Behaviour* b = pendingStart_[i];
    if (!b) continue;
    // The entry is given up before the checks, so a behaviour skipped here can be queued again
    // later.
    pendingStart_[i] = nullptr;
    b->startSlot_ = -1;
    if (b->started_ || !b->isActiveAndEnabled()) continue;
    b->started_ = true;
    b->Start();
  }
  // If three were queued and a Start added a fourth, the fourth sits in slot 3 behind three nulls;
  // the erase moves it to 0, so its startSlot_ must be rewritten.
  std::erase(pendingStart_, nullptr);
  for (size_t i = 0; i < pendingStart_.size(); ++i) pendingStart_[i]->startSlot_ = static_cast<int>(i);
}

void World::RunFixedUpdate() {
  auto& list = lists_[1];
  // Behaviours tracked during the pass land beyond n and wait for the next one; those untracked
  // meanwhile read as null.
  size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    Behaviour* b = list[i];
    if (b && b->started_ && b->isActiveAndEnabled()) b->FixedUpdate();
  }
}

// The active check is made at each behaviour's turn, so one switched off by an earlier Update is
// skipped in the same pass.
void World::RunUpdate() {
  auto& list = lists_[2];
  size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    Behaviour* b = list[i];
    if (b && b->started_ && b->isActiveAndEnabled()) b->Update();
  }
}

void World::RunLateUpdate() {
  auto& list = lists_[3];
  size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    Behaviour* b = list[i];
    if (b && b->started_ && b->isActiveAndEnabled()) b->LateUpdate();
  }
}

// Does not ask for started_, so a behaviour can hear of a pause before its Start.
void World::SendApplicationPause(bool paused) {
  size_t n = behaviours_.size();
  for (size_t i = 0; i < n; ++i) {
    Behaviour* b = behaviours_[i];
    if (b && b->isActiveAndEnabled()) b->OnApplicationPause(paused);
  }
}

void World::MarkDestroying(GameObject* go) {
  std::vector<GameObject*> tree;
  CollectTree(go, tree);
  for (GameObject* o : tree) {
    o->destroying_ = true;
    for (auto& c : o->components_) c->destroying_ = true;
  }
}

// What is due now is flagged at once, so the Find functions already pass over a doomed object; a
// timed destroy leaves its target unflagged until it is carried out. A Transform is not flagged
// because DestroyComponent refuses to remove it.
void World::RequestDestroy(Object* obj, int64_t atTick) {
  if (!obj || obj->destroying_) return;
  if (atTick <= Time::frameTicks()) {
    if (auto* go = dynamic_cast<GameObject*>(obj)) {
      if (go->live_) MarkDestroying(go);
    } else if (!dynamic_cast<Transform*>(obj)) {
      obj->destroying_ = true;
    }
  }
  pendingDestroy_.push_back({ObjRef<Object>(obj), atTick});
}

void World::ProcessDestroys() {
  // OnDisable and OnDestroy may ask for more destroys, which the next round takes up; after 64
  // rounds the rest stays queued for the next call.
  for (int round = 0; round < 64 && !pendingDestroy_.empty(); ++round) {
    std::vector<Object*> due;
    int64_t now = Time::frameTicks();
    std::erase_if(pendingDestroy_, [&](PendingDestroy& p) {
      if (!p.target) return true;
      if (p.atTick > now) return false;
      due.push_back(p.target.get());
      return true;
    });
    if (due.empty()) break;
    // Destroying one entry can free another, such as a child listed beside its parent, so
    // references are held and tested before use.
    std::vector<ObjRef<Object>> refs(due.begin(), due.end());
    for (auto& r : refs)
      if (r) DestroyNow(r.get());
  }
  Compact();
}

void World::DestroyNow(Object* obj) {
  if (auto* go = dynamic_cast<GameObject*>(obj)) {
    if (!go->live_) {
      Log::Error("Destroy: " + go->name + " is a template, not a scene object");
      return;
    }
    DestroyTree(go, true);
  } else if (auto* c = dynamic_cast<Component*>(obj)) {
    DestroyComponent(c);
  }
}

void World::DestroyTree(GameObject* go, bool detach) {
  HierarchyChanged();
  std::vector<GameObject*> tree;
  CollectTree(go, tree);
  // Must precede DisableTree, which would otherwise see active, enabled behaviours and leave out
  // their OnDisable.
  MarkDestroying(go);
  std::vector<ObjRef<GameObject>> refs(tree.begin(), tree.end());
  DisableTree(go);
  for (auto& r : refs) {
    if (!r) continue;
    for (size_t i = 0; i < r->components_.size(); ++i) {
      auto* b = dynamic_cast<Behaviour*>(r->components_[i].get());
      if (b && b->awoken_) {
        b->awoken_ = false;
        b->OnDestroy();
      }
    }
  }
  if (detach && go->transform_) {
    if (Transform* p = go->transform_->parent_) std::erase(p->children_, go->transform_);
    else if (go->scene_) std::erase(go->scene_->roots, go);
  }
  for (auto& r : refs) {
    GameObject* o = r.get();
    if (!o) continue;
    for (auto& c : o->components_) {
      if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
        Untrack(b);
        UnqueueStart(b);
      }
    }
    size_t idx = o->worldIndex_;
    if (idx < objects_.size() && objects_[idx].get() == o) {
      // Swap with the last: removing index 1 of 5 moves the object at 4 into 1 and sets its
      // worldIndex_ to 1. The order of objects_ is therefore not creation order. The dead object
      // is held aside so that objects_ is consistent before its destructor runs.
      std::unique_ptr<GameObject> dead = std::move(objects_[idx]);
      if (idx + 1 != objects_.size()) {
        objects_[idx] = std::move(objects_.back());
        objects_[idx]->worldIndex_ = idx;
      }
      objects_.pop_back();
      dead->transform_->children_.clear();
      dead->transform_->parent_ = nullptr;
      dead.reset();
    }
  }
}

void World::DestroyComponent(Component* c) {
  if (dynamic_cast<Transform*>(c)) {
    Log::Error("Destroy: a Transform cannot be removed from its object");
    return;
  }
  GameObject* go = c->gameObject();
  if (auto* b = dynamic_cast<Behaviour*>(c)) {
    StopRoutinesOf(b);
    if (b->enabledCalled_) {
      b->enabledCalled_ = false;
      b->OnDisable();
    }
    if (b->awoken_) {
      b->awoken_ = false;
      b->OnDestroy();
    }
    Untrack(b);
    UnqueueStart(b);
  }
  // This erase frees the component, so the callbacks and the removal from the lists have to come
  // first.
  if (go) std::erase_if(go->components_, [c](auto& p) { return p.get() == c; });
  HierarchyChanged();
}

// Bit k-1 of the phases selects list k: phases 5 (binary 101) puts the behaviour in lists 0, 1 and
// 3, and slot 2 is left alone.
void World::Track(Behaviour* b) {
  unsigned phases = b->UpdatePhases();
  for (int k = 0; k < 4; ++k) {
    if (k > 0 && !(phases & (1u << (k - 1)))) continue;
    b->slots_[k] = static_cast<int>(lists_[k].size());
    lists_[k].push_back(b);
  }
}

void World::Untrack(Behaviour* b) {
  for (int k = 0; k < 4; ++k) {
    int slot = b->slots_[k];
    if (slot >= 0 && static_cast<size_t>(slot) < lists_[k].size() && lists_[k][static_cast<size_t>(slot)] == b)
      lists_[k][static_cast<size_t>(slot)] = nullptr;
    b->slots_[k] = -1;
  }
  holes_ = true;
}

// Shifts entries down and rewrites their slots, so an index held across this call is stale.
void World::Compact() {
  if (!holes_) return;
  for (int k = 0; k < 4; ++k) {
    std::erase(lists_[k], nullptr);
    for (size_t i = 0; i < lists_[k].size(); ++i) lists_[k][i]->slots_[k] = static_cast<int>(i);
  }
  holes_ = false;
}

void World::DestroyScene(Scene* scene) {
  // DestroyTree erases from scene->roots as it goes, so the loop needs its own copy.
  std::vector<GameObject*> roots = scene->roots;
  std::vector<ObjRef<GameObject>> refs(roots.begin(), roots.end());
  for (auto& r : refs)
    if (r) DestroyTree(r.get(), true);
  scene->roots.clear();
  Compact();
}

void World::MoveToScene(GameObject* root, Scene* scene) {
  if (root->transform_->parent_) return;
  if (root->scene_) std::erase(root->scene_->roots, root);
  root->scene_ = scene;
  scene->roots.push_back(root);
}

void World::Clear() {
  for (Scene* s : SceneManager::LoadedScenes()) DestroyScene(s);
  // Anything left (objects whose scene was dropped) goes too.
  while (!objects_.empty()) {
    GameObject* o = objects_.back().get();
    // Climbs to the root so that the whole tree goes together; the loop also takes objects that an
    // OnDestroy creates.
    DestroyTree(o->transform()->root()->gameObject(), true);
  }
  pendingDestroy_.clear();
  pendingStart_.clear();
  for (auto& l : lists_) l.clear();
  holes_ = false;
}

}  // namespace engine
