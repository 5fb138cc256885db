/*
 * Checks the path code from the maths upwards. The first tests call the free functions for
 * wrapping a distance, measuring a cubic by arc length and finding the nearest distance on bare
 * point lists, and the later ones put the same curves into components on game objects and ask in
 * world space. The two helper curves are a straight, where distance equals z, and a quarter
 * circle, where distance is proportional to angle, so expected values can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/path/BezierMath.h"
#include "engine/path/BezierPath.h"
#include "engine/path/PathAnchor.h"
#include "engine/path/RoadPiecePlacer.h"
#include "tests/support/EngineFixture.h"

using namespace engine;

namespace {

// A straight piece along +z from 0 to `len`.
std::vector<Vec3> Straight(float len) { return {{0, 0, 0}, {0, 0, len / 3}, {0, 0, 2 * len / 3}, {0, 0, len}}; }

// A quarter circle of radius r from (r,0,0) to (0,0,r), as one cubic.
std::vector<Vec3> Quarter(float r) {
  // The usual handle length for drawing a quarter circle with one cubic: for r = 100 each inner
  // point lies about 55.2 from its end point, along the circle's tangent there.
  float k = 0.5522847f * r;
  return {{r, 0, 0}, {r, 0, k}, {k, 0, r}, {0, 0, r}};
}

// On a length of 10, Loop wraps (-3 gives 7), Reverse runs back and forth with a period of 20 (23
// is 3 into the next round trip, 12 is 2 back from the end) and Stop clamps.
TEST(BezierMathTest, EndOfPathRules) {
  struct Case {
    float d;
    EndOfPathInstruction mode;
    float want;
  } cases[] = {
      {12, EndOfPathInstruction::Loop, 2},    {-3, EndOfPathInstruction::Loop, 7},
      {12, EndOfPathInstruction::Reverse, 8}, {23, EndOfPathInstruction::Reverse, 3},
      {-3, EndOfPathInstruction::Reverse, 3}, {12, EndOfPathInstruction::Stop, 10},
      {-3, EndOfPathInstruction::Stop, 0},    {4, EndOfPathInstruction::Stop, 4},
  };
  for (auto& c : cases)
    EXPECT_NEAR(WrapDistance(c.d, 10, c.mode), c.want, 1e-5f) << c.d << " " << static_cast<int>(c.mode);
}

TEST(BezierMathTest, ArcLengthTableGivesEvenDistancesOnACurve) {
  auto pts = Quarter(100);
  ArcTable t = BuildArcTable(pts, false);
  EXPECT_NEAR(t.length(), 3.14159265f * 50.0f, 0.05f);  // a cubic is within 0.03 % of the circle
  // Equal distances are equal arcs: the angle grows linearly with the distance.
  for (int k = 1; k < 4; ++k) {
    // Quarters of the length should land at 22.5, 45 and 67.5 degrees. Using the cubic's own
    // parameter instead would miss: t = 0.25 lies at about 22.9 degrees, outside the tolerance.
    float d = t.length() * static_cast<float>(k) / 4.0f;
    Vec3 p = SampleAt(pts, false, t, d).position;
    float angle = std::atan2(p.z, p.x) * kRad2Deg;
    EXPECT_NEAR(angle, 22.5f * static_cast<float>(k), 0.1f);
    EXPECT_NEAR(glm::length(p), 100.0f, 0.05f);
  }
  // Tangent at the start points along +z.
  Vec3 dir = SampleAt(pts, false, t, 0).tangent;
  EXPECT_NEAR(dir.z, 1.0f, 1e-4f);
}

TEST(BezierMathTest, ClosestDistanceAndPieceDistances) {
  auto pts = Straight(50);
  ArcTable t = BuildArcTable(pts, false);
  EXPECT_NEAR(ClosestDistance(pts, false, t, {3, 1, 17.3f}), 17.3f, 0.01f);
  // A point beyond the end gives the full length, not its own z of 80.
  EXPECT_NEAR(ClosestDistance(pts, false, t, {0, 0, 80}), 50.0f, 0.01f);
  // 10.2 / 0.5 is 20.4, so 20 whole steps plus the piece at 0 make 21. A length of exactly 10 also
  // gives 21, its last piece right at the end.
  auto at = PieceDistances(10.2f, 0.5f);
  ASSERT_EQ(at.size(), 21u);
  EXPECT_FLOAT_EQ(at[7], 3.5f);
  EXPECT_EQ(PieceDistances(10.0f, 0.5f).size(), 21u);
}

class BezierPathTest : public testsupport::EngineTest {};

TEST_F(BezierPathTest, QueriesInWorldSpaceWithRotationAlongTheRoadAndEditNotice) {
  GameObject* go = GameObject::Create("road");
  // The offset tells world from local answers: the points run along x = 0, so a query must come
  // back with x = 10.
  go->transform()->SetPosition({10, 0, 0});
  auto* path = go->AddComponent<BezierPath>();
  int edits = 0;
  int id = path->AddPathUpdatedListener([&] { ++edits; });
  path->SetPoints(Straight(100));
  EXPECT_EQ(edits, 1);
  EXPECT_NEAR(path->length(), 100.0f, 1e-3f);
  Vec3 p = path->GetPointAtDistance(130, EndOfPathInstruction::Loop);
  EXPECT_NEAR(p.x, 10.0f, 1e-4f);
  EXPECT_NEAR(p.z, 30.0f, 1e-3f);
  EXPECT_NEAR(path->GetPointAtDistance(130, EndOfPathInstruction::Stop).z, 100.0f, 1e-3f);
  Quat q = path->GetRotationAtDistance(40, EndOfPathInstruction::Stop);
  Vec3 fwd = q * Vec3(0, 0, 1);
  EXPECT_NEAR(fwd.z, 1.0f, 1e-4f);
  EXPECT_NEAR(path->GetClosestDistanceAlongPath({12, 0, 64}), 64.0f, 0.01f);
  path->RemovePathUpdatedListener(id);
  // Writing to a point raises no notice by itself, so NotifyPathModified has to follow before the
  // length is right. The count stays at 1 because the listener was removed first.
  path->points[3].z = 200;
  path->NotifyPathModified();
  EXPECT_EQ(edits, 1);
  EXPECT_GT(path->length(), 150.0f);  // rebuilt after the edit
}

TEST_F(BezierPathTest, PlacerLaysAPieceEveryHalfUnitAlongTheRoad) {
  GameObject* roadGo = GameObject::Create("road");
  auto* path = roadGo->AddComponent<BezierPath>();
  path->SetPoints(Quarter(20));
  GameObject* holder = GameObject::Create("pieces");
  GameObject* placerGo = GameObject::Create("placer");
  // Kept inactive while the component is added, so that it has its path and holder by the time it
  // wakes.
  placerGo->SetActive(false);
  auto* placer = placerGo->AddComponent<RoadPiecePlacer>();
  placer->path = path;
  placer->holder = holder->transform();
  placerGo->SetActive(true);  // wakes and places
  // The quarter of radius 20 is about 31.4 long, which makes 62 whole steps and 63 pieces.
  int expected = static_cast<int>(std::floor(path->length() / 0.5f)) + 1;
  ASSERT_EQ(holder->transform()->childCount(), expected);
  for (int i : {0, 1, 17, expected - 1}) {
    Vec3 want = path->GetPointAtDistance(static_cast<float>(i) / 2.0f, EndOfPathInstruction::Stop);
    Vec3 got = holder->transform()->GetChild(i)->position();
    EXPECT_NEAR(glm::length(got - want), 0.0f, 1e-3f) << i;
  }
}

}  // namespace

namespace {
TEST_F(BezierPathTest, DistancesBeforeTheStartLieOnTheRunUpWhenTheRoadHasOne) {
  GameObject* go = GameObject::Create("road");
  auto* path = go->AddComponent<BezierPath>();
  path->SetPoints(Straight(100));
  // The run-out past the end, the same way: on along the end direction, as far as it reaches.
  const float L = path->length();
  const Vec3 end = path->GetPointAtDistance(L, EndOfPathInstruction::Stop);
  EXPECT_EQ(path->GetPointAtDistance(L + 20, EndOfPathInstruction::Stop), end);
  path->leadOut = 30;
  const Vec3 on = path->GetPointAtDistance(L + 20, EndOfPathInstruction::Stop);
  EXPECT_NEAR(glm::length(on - end), 20.0f, 1e-3f);
  // The offset is 20 long, so a dot product this close to 20 also proves that it points along the
  // end direction.
  EXPECT_GT(glm::dot(on - end, path->GetDirectionAtDistance(L, EndOfPathInstruction::Stop)), 19.99f);
  EXPECT_NEAR(glm::length(path->GetPointAtDistance(L + 90, EndOfPathInstruction::Stop) - end), 30.0f, 1e-3f);
  // An anchor may count its distance back from the end.
  GameObject* gate = GameObject::Create("gate");
  auto* anchor = gate->AddComponent<PathAnchor>();
  anchor->path = path;
  anchor->fromEnd = true;
  // With fromEnd set the distance is added to the length, so -10 means 90 on this road of 100.
  anchor->distance = -10;
  anchor->Place();
  EXPECT_NEAR(glm::length(gate->transform()->position() - path->GetPointAtDistance(L - 10, EndOfPathInstruction::Stop)),
              0.0f, 1e-3f);
  Vec3 start = path->GetPointAtDistance(0, EndOfPathInstruction::Stop);
  // Without a run-up, Stop holds a distance below 0 at the start.
  EXPECT_EQ(path->GetPointAtDistance(-40, EndOfPathInstruction::Stop), start);
  path->leadIn = 50;
  Vec3 back = path->GetPointAtDistance(-40, EndOfPathInstruction::Stop);
  EXPECT_NEAR(glm::length(back - start), 40.0f, 1e-3f);
  EXPECT_LT(glm::dot(back - start, path->GetDirectionAtDistance(0, EndOfPathInstruction::Stop)), 0.0f);
  // No further than the run-up reaches, and the other rules are unchanged.
  EXPECT_NEAR(glm::length(path->GetPointAtDistance(-80, EndOfPathInstruction::Stop) - start), 50.0f, 1e-3f);
  // The run-up of 50 is still set here, yet Loop wraps -40 to 60.
  EXPECT_EQ(path->GetPointAtDistance(-40, EndOfPathInstruction::Loop),
            path->GetPointAtDistance(60, EndOfPathInstruction::Loop));
}
}  // namespace
