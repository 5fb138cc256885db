/*
 * Swaps runs of road pieces for single stretched meshes and back, frame by frame. LateUpdate
 * rebuilds the spans when the number of pieces changes, then lets Show pick one side for each
 * span: the stretched mesh when all its pieces are active, otherwise the pieces. Build decides
 * which runs can be merged; the others keep a null renderer and are left alone from then on.
 */
#include "game/run/RoadSpans.h"

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

using namespace engine;

TILTRUN_COMPONENT(RoadSpans);

void RoadSpans::Fields(FieldVisitor& v) {
  Behaviour::Fields(v);
  v("pieces", pieces);
  v("piecesPerSpan", piecesPerSpan);
}

int RoadSpans::spansOn() const {
  return static_cast<int>(std::count_if(spans_.begin(), spans_.end(), [](const Span& s) { return s.on; }));
}

// The early return keeps unchanged spans cheap, so s.on must match the renderers' real state at
// all times.
void RoadSpans::Show(Span& s, bool on) {
  if (s.on == on) return;
  s.on = on;
  if (s.renderer) s.renderer->SetEnabled(on);
  for (const ObjRef<MeshRenderer>& r : s.pieceRenderers)
    if (r) r->SetEnabled(!on);
}

void RoadSpans::OnDisable() {
  for (Span& s : spans_)
    if (s.renderer) Show(s, false);
}

void RoadSpans::Build() {
  // Piece renderers must come back on before the old spans are dropped, since the spans hold the
  // only record of which ones were switched off.
  OnDisable();
  if (spanHolder_) Object::DestroyImmediate(spanHolder_.get());
  spans_.clear();
  builtFor_ = pieces->childCount();
  GameObject* holder = GameObject::Create("RoadSpans");
  holder->transform()->SetParent(transform(), false);
  spanHolder_ = holder;
  const int per = std::max(1, piecesPerSpan);
  for (int first = 0; first < builtFor_; first += per) {
    Span s;
    s.first = first;
    // The last span takes what is left: 20 pieces at 8 per span give 8, 8 and 4.
    s.count = std::min(per, builtFor_ - first);
    Transform* a = pieces->GetChild(first);
    Transform* b = pieces->GetChild(first + s.count - 1);
    const MeshFilter* fa = a->gameObject()->GetComponent<MeshFilter>();
    const MeshRenderer* ra = a->gameObject()->GetComponent<MeshRenderer>();
    // Only pieces that all show the same mesh in the same material and size become one.
    bool same = s.count > 1 && fa && ra && fa->mesh;
    for (int i = first; i < first + s.count && same; ++i) {
      GameObject* go = pieces->GetChild(i)->gameObject();
      const MeshFilter* f = go->GetComponent<MeshFilter>();
      MeshRenderer* r = go->GetComponent<MeshRenderer>();
      same = f && r && f->mesh.get() == fa->mesh.get() && r->sharedMaterial() == ra->sharedMaterial() &&
             pieces->GetChild(i)->localScale() == a->localScale();
      if (same) s.pieceRenderers.push_back(r);
    }
    const Vec3 pa = a->position(), pb = b->position();
    if (same && glm::length(pb - pa) > 1e-4f) {
      // A straight piece from the first piece's back edge to the last one's front edge, as wide
      // and as high as they are: along the chord between their centres, and longer by one
      // piece's length.
      GameObject* go = GameObject::Create("span");
      go->transform()->SetParent(holder->transform(), false);
      go->transform()->SetPosition((pa + pb) * 0.5f);
      go->transform()->SetRotation(LookRotation(pb - pa, a->rotation() * Vec3(0, 1, 0)));
      Vec3 scale = a->localScale();
      // With a mesh one unit long in z, a piece scaled to 1 and end centres 3.5 apart, the span
      // becomes 4.5 long.
      scale.z += glm::length(pb - pa);
      go->transform()->SetLocalScale(scale);
      go->AddComponent<MeshFilter>()->mesh = fa->mesh;
      MeshRenderer* r = go->AddComponent<MeshRenderer>();
      r->material = ra->material;
      // Starts hidden to agree with Span::on being false.
      r->SetEnabled(false);
      s.renderer = r;
    } else {
      s.pieceRenderers.clear();
    }
    spans_.push_back(std::move(s));
  }
}

void RoadSpans::LateUpdate() {
  if (!pieces) return;
  // Equal counts also keep the GetChild indices below in range.
  if (pieces->childCount() != builtFor_) Build();
  for (Span& s : spans_) {
    if (!s.renderer) continue;
    bool all = true;
    for (int i = s.first; i < s.first + s.count && all; ++i)
      all = pieces->GetChild(i)->gameObject()->activeInHierarchy();
    Show(s, all);
  }
}
