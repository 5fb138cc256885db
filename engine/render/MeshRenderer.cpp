/*
 * Keeps the enabled renderers in one list for the drawing code to walk. Each remembers its slot
 * there, so it can leave in constant time, and the entry moved into the gap is told its new slot.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/render/MeshFilter.h"

namespace engine {

TILTRUN_COMPONENT(MeshRenderer);

namespace {
std::vector<MeshRenderer*>& List() {
  static std::vector<MeshRenderer*> list;
  return list;
}
}  // namespace

const std::vector<MeshRenderer*>& MeshRenderer::Active() { return List(); }

void MeshRenderer::SetMaterial(std::shared_ptr<Material> m) {
  material.path = m ? m->name : std::string();
  material.ptr = std::move(m);
}

MeshFilter* MeshRenderer::filter() const {
  // A filter once found is kept until it is being destroyed, so drawing need not search the
  // components each frame; without one, each call looks again.
  if (!filter_ || filter_->IsDestroying()) filter_ = gameObject() ? gameObject()->GetComponent<MeshFilter>() : nullptr;
  return filter_.get();
}

// Swap-remove keeps switching thousands of obstacles on and off cheap.
void MeshRenderer::OnEnable() {
  auto& l = List();
  activeSlot_ = static_cast<int>(l.size());
  l.push_back(this);
}

void MeshRenderer::OnDisable() {
  auto& l = List();
  auto slot = static_cast<size_t>(activeSlot_);
  if (activeSlot_ >= 0 && slot < l.size() && l[slot] == this) {
    l[slot] = l.back();
    l[slot]->activeSlot_ = activeSlot_;
    l.pop_back();
  }
  activeSlot_ = -1;
  filter_.reset();
}

void MeshRenderer::Fields(FieldVisitor& v) {
  Behaviour::Fields(v);
  v("material", material);
}

}  // namespace engine
