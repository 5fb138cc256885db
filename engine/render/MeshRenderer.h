#pragma once
// Draws the object's MeshFilter mesh with a material. Renderers that share a mesh and a material
// are drawn together in one instanced batch, so share materials (load them by path) rather than
// making one per object.
//   {"type": "MeshRenderer", "material": "Materials/road"}
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/FieldVisitor.h"
#include "engine/render/Material.h"

namespace engine {

class MeshFilter;

class MeshRenderer : public Behaviour {
 public:
  unsigned UpdatePhases() const override { return 0; }
  AssetRef<Material> material;

  Material* sharedMaterial() const { return material.get(); }
  void SetMaterial(std::shared_ptr<Material> m);
  MeshFilter* filter() const;

  void OnEnable() override;
  void OnDisable() override;
  void Fields(FieldVisitor& v) override;

  // The renderers that are switched on in live objects (in no particular order).
  static const std::vector<MeshRenderer*>& Active();

 private:
  mutable ObjRef<MeshFilter> filter_;
  int activeSlot_ = -1;
};

}  // namespace engine
