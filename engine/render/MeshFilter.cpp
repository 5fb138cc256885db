/*
 * Holds an object's mesh together with its path; SetMesh falls back on the mesh's own name, read
 * before the pointer is moved away.
 */
#include "engine/render/MeshFilter.h"

#include "engine/core/ComponentRegistry.h"

namespace engine {

TILTRUN_COMPONENT(MeshFilter);

void MeshFilter::SetMesh(std::shared_ptr<Mesh> m, std::string name) {
  mesh.path = name.empty() && m ? m->name : std::move(name);
  mesh.ptr = std::move(m);
}

void MeshFilter::Fields(FieldVisitor& v) {
  Component::Fields(v);
  v("mesh", mesh);
}

}  // namespace engine
