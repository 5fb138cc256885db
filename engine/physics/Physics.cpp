#include "engine/physics/Physics.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/loop/FrameLoop.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Obb.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

Vec3 Physics::gravity{0, -9.81f, 0};

namespace {

struct Proxy {
  Collider* collider;
  Rigidbody* body;
  Obb box;
  Aabb bounds;
};

using PairKey = std::pair<uint64_t, uint64_t>;

struct State {
  std::vector<Collider*> colliders;
  std::vector<Rigidbody*> bodies;
  std::vector<PairKey> contacts;  // sorted
  // Reused between steps.
  std::vector<Proxy> proxies;
  std::vector<size_t> order;
  std::vector<size_t> dynamic;
  std::vector<float> mins;
  std::vector<PairKey> next;
  std::vector<std::pair<ObjRef<Collider>, ObjRef<Collider>>> events;
};

State& S() {
  static State s;
  return s;
}

template <class T>
void AddTo(std::vector<T*>& list, T* item, int& index) {
  if (index >= 0) return;
  index = static_cast<int>(list.size());
  list.push_back(item);
}

// Swap-remove; `indexOf` gives the slot field of an item so the moved one is renumbered.
template <class T, class F>
void RemoveFrom(std::vector<T*>& list, T* item, int& index, F indexOf) {
  if (index < 0) return;
  size_t i = static_cast<size_t>(index);
  if (i < list.size() && list[i] == item) {
    T* last = list.back();
    list[i] = last;
    list.pop_back();
    if (last != item) indexOf(last) = static_cast<int>(i);
  }
  index = -1;
}

PairKey Key(const Collider* a, const Collider* b) {
  uint64_t x = a->GetInstanceID(), y = b->GetInstanceID();
  return x < y ? PairKey{x, y} : PairKey{y, x};
}

// Behaviours that hear about a collider's triggers: its own object's, and its body's object's
// when the body sits on a parent.
void Notify(Collider* self, Collider* other) {
  std::vector<Behaviour*> listeners;
  GameObject* go = self->gameObject();
  go->GetComponents(listeners);
  if (Rigidbody* rb = self->attachedRigidbody(); rb && rb->gameObject() != go)
    rb->gameObject()->GetComponents(listeners);
  std::vector<ObjRef<Behaviour>> refs(listeners.begin(), listeners.end());
  ObjRef<Collider> otherRef(other);
  ObjRef<Collider> selfRef(self);
  for (auto& r : refs) {
    // A handler earlier in the report may have switched either side off: then it is over.
    if (!r || !otherRef || !selfRef || !other->isActiveAndEnabled() || !self->isActiveAndEnabled()) return;
    if (r->isActiveAndEnabled()) r->OnTriggerEnter(other);
  }
}

}  // namespace

void Physics::Add(Collider* c) { AddTo(S().colliders, c, c->physicsIndex_); }
void Physics::Remove(Collider* c) {
  RemoveFrom(S().colliders, c, c->physicsIndex_, [](Collider* x) -> int& { return x->physicsIndex_; });
}
void Physics::Add(Rigidbody* b) { AddTo(S().bodies, b, b->physicsIndex_); }
void Physics::Remove(Rigidbody* b) {
  RemoveFrom(S().bodies, b, b->physicsIndex_, [](Rigidbody* x) -> int& { return x->physicsIndex_; });
}
size_t Physics::colliderCount() { return S().colliders.size(); }
size_t Physics::contactCount() { return S().contacts.size(); }
void Physics::Reset() { S().contacts.clear(); }

void Physics::Step(float dt) {
  State& s = S();
  for (Rigidbody* b : s.bodies) {
    if (b->isKinematic || !b->isActiveAndEnabled()) continue;
    if (b->useGravity) b->velocity += gravity * dt;
    if (b->velocity != Vec3(0)) b->MovePosition(b->position() + b->velocity * dt);
  }

  // Up-to-date boxes of the active colliders.
  s.proxies.clear();
  for (Collider* c : s.colliders) {
    if (!c->isActiveAndEnabled()) continue;
    Proxy p{c, c->attachedRigidbody(), MakeObb(c->transform()->localToWorldMatrix(), c->center, c->size), {}};
    if (p.body && !p.body->isActiveAndEnabled()) p.body = nullptr;
    p.bounds = BoundsOf(p.box);
    s.proxies.push_back(p);
  }

  // Sweep along the axis where the boxes spread most, so a long straight road stays sparse.
  Vec3 lo(1e30f), hi(-1e30f);
  for (auto& p : s.proxies) {
    lo = glm::min(lo, p.bounds.min);
    hi = glm::max(hi, p.bounds.max);
  }
  Vec3 spread = hi - lo;
  int axis = spread.x >= spread.y && spread.x >= spread.z ? 0 : (spread.y >= spread.z ? 1 : 2);

  s.order.resize(s.proxies.size());
  for (size_t i = 0; i < s.order.size(); ++i) s.order[i] = i;
  std::sort(s.order.begin(), s.order.end(),
            [&](size_t a, size_t b) { return s.proxies[a].bounds.min[axis] < s.proxies[b].bounds.min[axis]; });
  s.mins.resize(s.order.size());
  float widest = 0;
  s.dynamic.clear();
  for (size_t k = 0; k < s.order.size(); ++k) {
    const Proxy& p = s.proxies[s.order[k]];
    s.mins[k] = p.bounds.min[axis];
    widest = std::max(widest, p.bounds.max[axis] - p.bounds.min[axis]);
    if (p.body) s.dynamic.push_back(k);
  }

  // Only pairs with a body on one side can report: look around each body's box.
  s.next.clear();
  for (size_t k : s.dynamic) {
    const Proxy& a = s.proxies[s.order[k]];
    auto first = std::lower_bound(s.mins.begin(), s.mins.end(), a.bounds.min[axis] - widest);
    auto last = std::upper_bound(s.mins.begin(), s.mins.end(), a.bounds.max[axis]);
    for (auto it = first; it != last; ++it) {
      size_t m = static_cast<size_t>(it - s.mins.begin());
      if (m == k) continue;
      const Proxy& b = s.proxies[s.order[m]];
      if (b.body && m < k) continue;  // a pair of two bodies is seen from its first one
      if (a.body == b.body) continue;
      if (!a.collider->isTrigger && !b.collider->isTrigger) continue;
      if (!a.bounds.Overlaps(b.bounds) || !Overlaps(a.box, b.box)) continue;
      s.next.push_back(Key(a.collider, b.collider));
    }
  }
  std::sort(s.next.begin(), s.next.end());
  s.next.erase(std::unique(s.next.begin(), s.next.end()), s.next.end());

  // New pairs, reported after the sweep so handlers may switch objects freely.
  s.events.clear();
  for (auto& key : s.next) {
    if (std::binary_search(s.contacts.begin(), s.contacts.end(), key)) continue;
    Collider *a = nullptr, *b = nullptr;
    for (auto& p : s.proxies) {
      if (p.collider->GetInstanceID() == key.first) a = p.collider;
      if (p.collider->GetInstanceID() == key.second) b = p.collider;
    }
    if (a && b) s.events.emplace_back(a, b);
  }
  s.contacts.swap(s.next);
  auto events = std::move(s.events);
  s.events.clear();
  for (auto& [a, b] : events) {
    if (!a || !b) continue;
    Notify(a.get(), b.get());
    if (!a || !b) continue;
    Notify(b.get(), a.get());
  }
}

void InstallPhysicsSystem() {
  if (!FrameLoop::HasSystem("physics"))
    FrameLoop::AddSystem(FrameStage::AfterFixedStep, "physics", [] { Physics::Step(Time::fixedDeltaTime()); });
}

}  // namespace engine
