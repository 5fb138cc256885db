#pragma once
// Which mesh an object shows. In a template: {"type": "MeshFilter", "mesh": "Cube"} (a built-in
// name, see Mesh.h). Code may hand it any mesh with SetMesh.
#include <memory>

#include "engine/core/Component.h"
#include "engine/render/Mesh.h"

namespace engine {

class MeshFilter : public Component {
 public:
  AssetRef<Mesh> mesh;

  Mesh* sharedMesh() const { return mesh.get(); }
  void SetMesh(std::shared_ptr<Mesh> m, std::string name = {});

  void Fields(FieldVisitor& v) override;
};

}  // namespace engine
