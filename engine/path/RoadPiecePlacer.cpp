/*
 * Fills a holder with one object per spacing step along a path, then positions and turns each by
 * path queries. Waking fills only an empty holder, whereas Place clears it first.
 */
#include "engine/path/RoadPiecePlacer.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Instantiate.h"

namespace engine {

TILTRUN_COMPONENT(RoadPiecePlacer);

void RoadPiecePlacer::Awake() {
  if (holder && holder->childCount() == 0) Place();
}

void RoadPiecePlacer::Place() {
  if (!path || !holder) return;
  while (holder->childCount() > 0) Object::DestroyImmediate(holder->GetChild(holder->childCount() - 1)->gameObject());
  // A spacing of zero or less yields no distances, which leaves the holder empty.
  const std::vector<float> at = PieceDistances(path->length(), spacing);
  for (size_t i = 0; i < at.size(); ++i) {
    // A null here, from no template or a failed Instantiate, still gets an empty object below.
    GameObject* go = piece ? Instantiate(*piece.get(), holder.get()) : nullptr;
    if (!go) {
      go = GameObject::Create("piece");
      go->transform()->SetParent(holder.get(), false);
    }
    go->name = "piece";
    go->transform()->SetPosition(path->GetPointAtDistance(at[i], EndOfPathInstruction::Stop));
    go->transform()->SetRotation(path->GetRotationAtDistance(at[i], EndOfPathInstruction::Stop));
  }
}

void RoadPiecePlacer::Fields(FieldVisitor& v) {
  Behaviour::Fields(v);
  v("path", path);
  v("holder", holder);
  v("piece", piece);
  v("spacing", spacing);
}

}  // namespace engine
