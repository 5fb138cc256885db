#pragma once
// Draws the road's pieces in spans. The road is laid as thousands of short overlapping pieces
// (the run switches them on and off by index), and a software rasteriser pays for every thin
// triangle of them. The road's curves are gentle, so eight pieces in a row look the same as one
// straight piece from the first one's start to the last one's end: a span. Each frame a span
// whose pieces are all on is drawn in their place (their own renderers off); any other keeps its
// pieces, so the road begins and ends exactly where the run's pieces do.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/FieldVisitor.h"
#include "engine/render/MeshRenderer.h"

class RoadSpans : public engine::Behaviour {
 public:
  engine::ObjRef<engine::Transform> pieces;  // the holder of the road's pieces, in road order
  int piecesPerSpan = 8;

  unsigned UpdatePhases() const override { return kUsesLateUpdate; }
  void LateUpdate() override;
  void OnDisable() override;
  void Fields(engine::FieldVisitor& v) override;

  // Spans made for the pieces as they are now (0 until the first frame).
  int spanCount() const { return static_cast<int>(spans_.size()); }
  // Spans drawn in place of their pieces this frame.
  int spansOn() const;

 private:
  struct Span {
    int first = 0, count = 0;  // pieces first .. first + count - 1
    // Weak: the scene may destroy pieces and spans before this switches them back.
    engine::ObjRef<engine::MeshRenderer> renderer;                     // null: its pieces cannot be spanned
    std::vector<engine::ObjRef<engine::MeshRenderer>> pieceRenderers;  // one per piece
    bool on = false;
  };
  void Build();
  void Show(Span& s, bool on);
  std::vector<Span> spans_;
  int builtFor_ = -1;  // the holder's child count the spans were made for
  engine::ObjRef<engine::GameObject> spanHolder_;
};
