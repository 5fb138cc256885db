/*
 * Pins down the rotation conventions of transforms and how parenting changes world and local
 * poses. The tests set a pose through one accessor and read it back through another, so both
 * directions of the conversion are covered. Child order and the scene's list of roots are checked
 * through the same parent changes.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "tests/support/EngineFixture.h"

using namespace engine;

namespace {

class TransformTest : public testsupport::EngineTest {};

void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(TransformTest, EulerAnglesReadBackInZeroTo360) {
  struct Case {
    Vec3 in, out;
  };
  // Whole turns drop out: 725 - 2 * 360 = 5, and -90 + 360 = 270.
  for (Case c : {Case{{0, -90, 0}, {0, 270, 0}}, Case{{-30, 0, 0}, {330, 0, 0}}, Case{{0, 0, -45}, {0, 0, 315}},
                 Case{{10, 20, 30}, {10, 20, 30}}, Case{{0, 360, 0}, {0, 0, 0}}, Case{{0, 0, 725}, {0, 0, 5}}}) {
    Transform* t = GameObject::Create()->transform();
    t->SetLocalEulerAngles(c.in);
    Vec3 e = t->localEulerAngles();
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(e[i], 0.0f);
      EXPECT_LT(e[i], 360.0f);
    }
    // 360 and 0 are the same angle; compare on the circle.
    for (int i = 0; i < 3; ++i) {
      // A reading of 359.9999 where 0 is wanted gives d = 359.9999, and 360 - d is the true error
      // of 0.0001.
      float d = std::fmod(std::abs(e[i] - c.out[i]), 360.0f);
      EXPECT_LT(std::min(d, 360.0f - d), 1e-3f) << "axis " << i << " of " << c.in[i];
    }
  }
}

TEST_F(TransformTest, EulerOrderIsZThenXThenY) {
  Transform* t = GameObject::Create()->transform();
  t->SetLocalEulerAngles({90, 90, 0});
  // Pitch down 90 then yaw 90: forward (+Z) goes to -Y after the pitch, and stays there.
  ExpectNear(t->forward(), {0, -1, 0});
  t->SetLocalEulerAngles({0, 90, 0});
  // A yaw of 90 takes +Z to +X and +X to -Z.
  ExpectNear(t->forward(), {1, 0, 0});
  ExpectNear(t->right(), {0, 0, -1});
}

TEST_F(TransformTest, ParentsCarryChildrenAndSetParentKeepsWorldPose) {
  Transform* p = GameObject::Create("p")->transform();
  Transform* c = GameObject::Create("c")->transform();
  p->SetPosition({10, 0, 0});
  p->SetLocalEulerAngles({0, 90, 0});
  p->SetLocalScale({2, 2, 2});
  c->SetPosition({10, 0, 5});
  c->SetParent(p);
  ExpectNear(c->position(), {10, 0, 5});
  // The child is 5 along world +Z from the parent, whose right axis is -Z after the yaw: -5,
  // divided by the scale of 2, is -2.5.
  ExpectNear(c->localPosition(), {-2.5f, 0, 0});
  p->SetPosition({0, 0, 0});
  ExpectNear(c->position(), {0, 0, 5});
  Transform* d = GameObject::Create("d")->transform();
  d->SetLocalPosition({1, 0, 0});
  // With false the local position is kept instead: 1 along the parent's right, scaled by 2, lands
  // at z = -2.
  d->SetParent(p, false);
  ExpectNear(d->position(), {0, 0, -2});
  ExpectNear(p->InverseTransformPoint(d->position()), {1, 0, 0});
  c->SetParent(nullptr);
  ExpectNear(c->position(), {0, 0, 5});
  EXPECT_EQ(p->childCount(), 1);
  EXPECT_EQ(p->Find("d"), d);
  EXPECT_EQ(p->Find("nope"), nullptr);
}

TEST_F(TransformTest, SiblingOrderAndRoots) {
  Transform* p = GameObject::Create("p")->transform();
  Transform* a = GameObject::Create("a")->transform();
  Transform* b = GameObject::Create("b")->transform();
  Transform* c = GameObject::Create("c")->transform();
  for (Transform* t : {a, b, c}) t->SetParent(p);
  c->SetAsFirstSibling();
  EXPECT_EQ(p->GetChild(0), c);
  EXPECT_EQ(a->GetSiblingIndex(), 1);
  // An index past the end is clamped to the last place, turning c, a, b into c, b, a.
  a->SetSiblingIndex(99);
  EXPECT_EQ(p->GetChild(2), a);
  // Only p counts as a root while the other three hang below it; detaching b adds it back.
  EXPECT_EQ(SceneManager::GetActiveScene()->roots.size(), 1u);
  b->SetParent(nullptr);
  EXPECT_EQ(SceneManager::GetActiveScene()->roots.size(), 2u);
  b->SetParent(b);  // a cycle is refused
  EXPECT_EQ(b->parent(), nullptr);
}

}  // namespace
