// The road's pieces drawn in spans: every piece that is on is drawn exactly once (by its own
// renderer or by the one span over it), none that is off, and a span covers its pieces' road.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/render/MeshRenderer.h"
#include "game/run/RoadSpans.h"
#include "tests/game/RunFixture.h"

using namespace engine;

namespace {

class RoadSpansTest : public testsupport::RunTest {
 protected:
  struct Extent {
    Vec3 back, front;
  };
  // The road a renderer's object covers: its centre line from back edge to front edge.
  static Extent Along(const Transform* t) {
    const Vec3 half = t->rotation() * Vec3(0, 0, t->localScale().z * 0.5f);
    return {t->position() - half, t->position() + half};
  }
  // How many times each piece's stretch of road is drawn.
  std::vector<int> TimesDrawn() const {
    std::vector<Extent> spans;
    for (MeshRenderer* r : MeshRenderer::Active())
      if (r->gameObject()->name == "span") spans.push_back(Along(r->transform()));
    std::vector<int> drawn(pieces->childCount(), 0);
    for (int i = 0; i < pieces->childCount(); ++i) {
      GameObject* go = pieces->GetChild(i)->gameObject();
      MeshRenderer* own = go->GetComponent<MeshRenderer>();
      if (go->activeInHierarchy() && own->enabled()) ++drawn[i];
      const Extent e = Along(go->transform());
      for (const Extent& s : spans) {
        // Inside the span when both of the piece's edges lie on the span's centre line, between
        // its ends (to a hundredth of a unit, the road's curves being that gentle).
        auto on = [&](Vec3 p) {
          const Vec3 axis = glm::normalize(s.front - s.back);
          const float t = glm::dot(p - s.back, axis);
          return t > -0.01f && t < glm::length(s.front - s.back) + 0.01f &&
                 glm::length(p - (s.back + axis * t)) < 0.01f;
        };
        if (on(e.back) && on(e.front)) ++drawn[i];
      }
    }
    return drawn;
  }
  void SetUp() override {
    RunTest::SetUp();
    Start(120, testsupport::EvenNotes(0.5f, 119.5f, 0.8f));
    pieces = GameObject::Find("RoadPieces")->transform();
    spans = GameObject::Find("RoadLook")->GetComponent<RoadSpans>();
    ASSERT_NE(spans, nullptr);
  }
  Transform* pieces = nullptr;
  RoadSpans* spans = nullptr;
};

TEST_F(RoadSpansTest, EveryPieceThatIsOnIsDrawnOnceAndSpansFollowThePiecesSwitches) {
  host.RunFrames(1);
  ASSERT_GT(spans->spansOn(), 40);  // the run's window of hundreds of pieces, mostly in spans
  auto check = [&](const char* when) {
    const std::vector<int> drawn = TimesDrawn();
    int on = 0;
    for (int i = 0; i < pieces->childCount(); ++i) {
      const bool active = pieces->GetChild(i)->gameObject()->activeInHierarchy();
      on += active;
      ASSERT_EQ(drawn[i], active ? 1 : 0) << when << ": piece " << i;
    }
    EXPECT_GT(on, 300) << when;
  };
  check("at the start");

  // A piece in the middle of a span switched off: the span gives way to the rest of its pieces,
  // and comes back when the piece does.
  const int spansBefore = spans->spansOn();
  int middle = -1;
  for (int i = 0; i < pieces->childCount() && middle < 0; ++i)
    if (pieces->GetChild(i)->gameObject()->activeSelf() && TimesDrawn()[i] == 1 &&
        !pieces->GetChild(i)->gameObject()->GetComponent<MeshRenderer>()->enabled())
      middle = i + spans->piecesPerSpan * 3 + spans->piecesPerSpan / 2;  // inside the fourth span on
  ASSERT_GE(middle, 0);
  pieces->GetChild(middle)->gameObject()->SetActive(false);
  host.RunFrames(1);
  EXPECT_EQ(spans->spansOn(), spansBefore - 1);
  check("one piece off");
  pieces->GetChild(middle)->gameObject()->SetActive(true);
  host.RunFrames(1);
  EXPECT_EQ(spans->spansOn(), spansBefore);
  check("the piece back on");
}

}  // namespace
