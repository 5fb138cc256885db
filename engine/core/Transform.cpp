/*
 * Keeps local position, rotation and scale as the source values and derives the world matrix and
 * rotation from them on demand. Setters store a local value and mark the subtree dirty; the next
 * world read recomputes through the parents and caches the result. World setters convert into the
 * parent's space and then use the local setters. Reparenting and sibling moves edit a child list
 * or the scene's root list and bump the hierarchy version.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Hierarchy.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"

namespace engine {

TILTRUN_COMPONENT(Transform);

void Transform::MarkDirty() {
  if (dirty_) return;  // children of a dirty transform are dirty already
  dirty_ = true;
  for (Transform* c : children_) c->MarkDirty();
}

// Reading the parent's matrix recomputes the parent first, so a transform cleaned here has clean
// parents; the early return in MarkDirty relies on that.
void Transform::Recompute() const {
  if (!dirty_) return;
  Mat4 local =
      glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) * glm::scale(Mat4(1.0f), localScale_);
  if (parent_) {
    world_ = parent_->localToWorldMatrix() * local;
    worldRotation_ = glm::normalize(parent_->rotation() * localRotation_);
  } else {
    world_ = local;
    worldRotation_ = localRotation_;
  }
  dirty_ = false;
}

void Transform::SetLocalPosition(const Vec3& p) {
  localPosition_ = p;
  MarkDirty();
}
void Transform::SetLocalRotation(const Quat& q) {
  localRotation_ = glm::normalize(q);
  MarkDirty();
}
void Transform::SetLocalScale(const Vec3& s) {
  localScale_ = s;
  MarkDirty();
}

const Mat4& Transform::localToWorldMatrix() const {
  Recompute();
  return world_;
}

Vec3 Transform::position() const { return Vec3(localToWorldMatrix()[3]); }

void Transform::SetPosition(const Vec3& p) {
  SetLocalPosition(parent_ ? Vec3(glm::inverse(parent_->localToWorldMatrix()) * Vec4(p, 1.0f)) : p);
}

Quat Transform::rotation() const {
  Recompute();
  return worldRotation_;
}

void Transform::SetRotation(const Quat& q) { SetLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q); }

// Multiplies scales per axis and ignores rotation, so under a rotated, unevenly scaled parent it
// only approximates the world scale.
Vec3 Transform::lossyScale() const {
  Vec3 s = localScale_;
  for (Transform* p = parent_; p; p = p->parent_) s *= p->localScale_;
  return s;
}

Vec3 Transform::TransformPoint(const Vec3& p) const { return Vec3(localToWorldMatrix() * Vec4(p, 1.0f)); }
Vec3 Transform::InverseTransformPoint(const Vec3& p) const {
  return Vec3(glm::inverse(localToWorldMatrix()) * Vec4(p, 1.0f));
}

void Transform::Translate(const Vec3& d, Space space) {
  if (space == Space::Self) SetPosition(position() + TransformDirection(d));
  else SetPosition(position() + d);
}

void Transform::Rotate(const Vec3& e, Space space) {
  Quat r = EulerToQuat(e);
  // Multiplying on the right turns about the object's own axes; multiplying the world rotation on
  // the left turns about the world's.
  if (space == Space::Self) SetLocalRotation(localRotation_ * r);
  else SetRotation(r * rotation());
}

void Transform::LookAt(const Vec3& target, const Vec3& up) {
  Vec3 d = target - position();
  // This is a squared length: a target within about 1e-6 units gives no usable direction, so the
  // rotation stays as it was.
  if (glm::dot(d, d) < 1e-12f) return;
  SetRotation(LookRotation(d, up));
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == other) return true;
  return false;
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    // "a//./b" finds the same as "a/b", while ".." is matched as an ordinary name. An empty path
    // returns this transform.
    if (part.empty() || part == ".") continue;
    const Transform* next = nullptr;
    for (Transform* c : cur->children_)
      if (c->gameObject()->name == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
  }
  return const_cast<Transform*>(cur);
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  if (parent && parent->IsChildOf(this)) return;  // would make a cycle
  GameObject* go = gameObject();
  // Pose and scene are read while the old parent is still linked; scene() climbs the parent chain
  // and would lose the answer after the unlink.
  Vec3 wp = position();
  Quat wr = rotation();
  Vec3 ws = lossyScale();
  Scene* oldScene = go->scene();

  HierarchyChanged();
  if (parent_) std::erase(parent_->children_, this);
  else if (go->scene_) std::erase(go->scene_->roots, go);

  parent_ = parent;
  if (parent) {
    parent->children_.push_back(this);
    go->scene_ = nullptr;
  } else {
    go->scene_ = oldScene ? oldScene : SceneManager::GetActiveScene();
    if (go->live_ && go->scene_) go->scene_->roots.push_back(go);
  }
  dirty_ = false;
  MarkDirty();
  if (worldPositionStays) {
    SetPosition(wp);
    SetRotation(wr);
    Vec3 ps = parent ? parent->lossyScale() : Vec3(1, 1, 1);
    // Divides out the new parent's scale: world 6 under a parent of 2 gives local 3. An axis where
    // the parent's scale is zero takes the old world value instead of dividing.
    SetLocalScale(Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z));
  }
  bool parentActive = parent ? parent->gameObject()->activeInHierarchy() : true;
  if (go->live_) {
    bool was = go->activeInHierarchy();
    go->RecomputeActive(parentActive);
    if (was && !go->activeInHierarchy()) World::Get().OnDeactivated(go);
    else if (!was && go->activeInHierarchy()) World::Get().OnActivated(go);
  } else {
    go->RecomputeActive(parentActive);
  }
}

int Transform::GetSiblingIndex() const {
  if (parent_) {
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return static_cast<int>(it - parent_->children_.begin());
  }
  Scene* s = gameObject()->scene();
  if (!s) return 0;
  auto it = std::find(s->roots.begin(), s->roots.end(), gameObject());
  return static_cast<int>(it - s->roots.begin());
}

namespace {
template <class V, class T>
void MoveTo(V& list, T item, int index) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it == list.end()) return;
  list.erase(it);
  int n = static_cast<int>(list.size());
  // The index counts positions after the removal: moving A in [A, B, C] to 1 leaves [B, C], then
  // gives [B, A, C]. Clamping sends negatives to the front and the huge index from
  // SetAsLastSibling to the end.
  index = std::clamp(index, 0, n);
  list.insert(list.begin() + index, item);
}
}  // namespace

void Transform::SetSiblingIndex(int index) {
  HierarchyChanged();
  if (parent_) MoveTo(parent_->children_, this, index);
  else if (Scene* s = gameObject()->scene()) MoveTo(s->roots, gameObject(), index);
}

void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

void Transform::Fields(FieldVisitor& v) {
  v("localPosition", localPosition_);
  v("localRotation", localRotation_);
  v("localScale", localScale_);
  // The visitor can write the fields without going through the setters, so normalising and
  // invalidating are done here. Clearing the flag makes MarkDirty walk the children instead of
  // returning early.
  localRotation_ = glm::normalize(localRotation_);
  dirty_ = false;
  MarkDirty();
}

}  // namespace engine
