/*
 * Drives trigger reports, box overlap tests and body motion through a headless host, whose frames
 * advance physics in fixed steps. Tests move a kinematic body by its transform, run a few frames
 * and then read which names the TriggerLog components collected. An overlap is judged in a fixed
 * step, so setting a position reports nothing until frames have run. Contacts live in static state
 * of Physics, which the fixture resets before each test. The oriented-box functions are also
 * called directly, without a scene.
 */
#include "engine/physics/Physics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/host/HeadlessHost.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Obb.h"
#include "engine/physics/Rigidbody.h"
#include "tests/support/EngineFixture.h"

using namespace engine;

namespace {

// Notes the name of the other object for each enter event. Placed on the body's root, on its child
// and on a box, it shows which side was told and about whom.
struct TriggerLog : Behaviour {
  std::vector<std::string> hits;
  void OnTriggerEnter(Collider* other) override { hits.push_back(other->gameObject()->name); }
};

class PhysicsTest : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Physics::Reset();
  }
  // A body with a trigger box on a child, as the vehicle carries its volumes.
  GameObject* MakeMover(Vec3 at) {
    GameObject* root = GameObject::Create("mover");
    auto* rb = root->AddComponent<Rigidbody>();
    // Kinematic, so gravity and velocity do not move it and the position the test sets is where
    // the overlap is judged.
    rb->isKinematic = true;
    rootLog = root->AddComponent<TriggerLog>();
    GameObject* body = GameObject::Create("body");
    body->transform()->SetParent(root->transform(), false);
    auto* c = body->AddComponent<Collider>();
    c->isTrigger = true;
    childLog = body->AddComponent<TriggerLog>();
    root->transform()->SetPosition(at);
    return root;
  }
  // These boxes have no Rigidbody and so count as static: they report against the mover but not
  // against each other.
  GameObject* MakeBox(const std::string& name, Vec3 at, Vec3 size = {1, 1, 1}) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(at);
    go->AddComponent<BoxCollider>()->size = size;
    return go;
  }
  HeadlessHost host;  // 1/60 s frames; a fixed step every 0.02 s
  TriggerLog* rootLog = nullptr;
  TriggerLog* childLog = nullptr;
};

TEST_F(PhysicsTest, EnterIsReportedOncePerNewOverlapToBothSidesAndTheBodysObject) {
  GameObject* mover = MakeMover({0, 0, 0});
  GameObject* box = MakeBox("coin", {0, 0, 5});
  auto* boxLog = box->AddComponent<TriggerLog>();
  host.RunFrames(3);
  EXPECT_TRUE(childLog->hits.empty());
  mover->transform()->SetPosition({0, 0, 4.5f});
  // Ten frames at 1/60 s are about 0.17 s, or roughly eight fixed steps, in which a lasting
  // overlap must not be reported again.
  host.RunFrames(10);  // several steps while overlapping: still one event
  EXPECT_EQ(childLog->hits, std::vector<std::string>{"coin"});
  EXPECT_EQ(rootLog->hits, std::vector<std::string>{"coin"});
  EXPECT_EQ(boxLog->hits, std::vector<std::string>{"body"});
  mover->transform()->SetPosition({0, 0, 0});
  host.RunFrames(3);
  mover->transform()->SetPosition({0, 0, 5});
  host.RunFrames(3);
  EXPECT_EQ(childLog->hits.size(), 2u);  // left and came back: a new enter
}

TEST_F(PhysicsTest, OnlyActiveEnabledCollidersTakePart) {
  GameObject* mover = MakeMover({0, 0, 0});
  GameObject* off = MakeBox("off", {0, 0, 3});
  off->SetActive(false);
  GameObject* disabled = MakeBox("disabled", {0, 0, 6});
  disabled->GetComponent<BoxCollider>()->SetEnabled(false);
  // Stands next to the disabled box, so its report proves that the mover reached that place and
  // that the disabled one was really passed over.
  MakeBox("static-neighbour", {0.2f, 0, 6});  // static against static never reports
  mover->transform()->SetPosition({0, 0, 3});
  host.RunFrames(2);
  mover->transform()->SetPosition({0, 0, 6});
  host.RunFrames(2);
  EXPECT_EQ(childLog->hits, std::vector<std::string>{"static-neighbour"});
  // Switched on again while overlapping: enters then.
  off->SetActive(true);
  mover->transform()->SetPosition({0, 0, 3});
  host.RunFrames(2);
  EXPECT_EQ(childLog->hits.back(), "off");
}

TEST_F(PhysicsTest, TiltedBoxesUseTheirTrueShape) {
  // Two thin boards whose axis-aligned bounds overlap but which do not touch.
  Obb a = MakeObb(glm::mat4_cast(AngleAxis(45, {0, 0, 1})), Vec3(0), {4, 0.2f, 1});
  // The shift of (1.2, -1.2) is at right angles to the boards' long side and about 1.7 long, far
  // more than their thickness of 0.2. Their axis-aligned bounds are nearly 3 wide and still
  // overlap, so only the exact test can tell the boards apart.
  Mat4 m = glm::translate(Mat4(1), Vec3(1.2f, -1.2f, 0)) * glm::mat4_cast(AngleAxis(45, {0, 0, 1}));
  Obb b = MakeObb(m, Vec3(0), {4, 0.2f, 1});
  EXPECT_TRUE(BoundsOf(a).Overlaps(BoundsOf(b)));
  EXPECT_FALSE(Overlaps(a, b));
  Mat4 m2 = glm::translate(Mat4(1), Vec3(0.5f, 0.5f, 0)) * glm::mat4_cast(AngleAxis(-45, {0, 0, 1}));
  EXPECT_TRUE(Overlaps(a, MakeObb(m2, Vec3(0), {4, 0.2f, 1})));
  // Scale and centre offset count.
  Mat4 scaled = glm::scale(Mat4(1), Vec3(2, 1, 1));
  // The centre offset is scaled as well, 1 * 2 = 2. The size is a full width, so the half extent
  // is 1 * 2 / 2 = 1.
  Obb c = MakeObb(scaled, {1, 0, 0}, {1, 1, 1});
  EXPECT_NEAR(c.center.x, 2.0f, 1e-6f);
  EXPECT_NEAR(c.half.x, 1.0f, 1e-6f);
}

TEST_F(PhysicsTest, BodiesIntegrateVelocityAndGravityInFixedSteps) {
  GameObject* go = GameObject::Create("ball");
  auto* rb = go->AddComponent<Rigidbody>();
  rb->velocity = {1, 0, 0};
  rb->useGravity = false;
  GameObject* k = GameObject::Create("kin");
  auto* kin = k->AddComponent<Rigidbody>();
  kin->isKinematic = true;
  // Velocity on a kinematic body has no effect on its position, so this one has to stay at 0.
  kin->velocity = {5, 0, 0};
  host.RunFrames(60);  // 1 s = 50 fixed steps
  EXPECT_NEAR(go->transform()->position().x, 1.0f, 1e-4f);
  EXPECT_FLOAT_EQ(k->transform()->position().x, 0.0f);
  rb->useGravity = true;
  rb->velocity = {0, 0, 0};
  host.RunFrames(60);
  // Fifty steps of 0.02 s at -9.81 add up to -9.81 after one second.
  EXPECT_NEAR(rb->velocity.y, -9.81f, 1e-3f);
}

TEST_F(PhysicsTest, HandlersMaySwitchObjectsOffDuringTheReport) {
  struct Eater : Behaviour {
    int n = 0;
    void OnTriggerEnter(Collider* other) override {
      ++n;
      // Changes the set of active colliders while contacts are still being reported. The boxes
      // overlap the mover together, and switching one off must not lose the reports for the
      // others.
      other->gameObject()->SetActive(false);
    }
  };
  GameObject* mover = MakeMover({0, 0, 0});
  auto* eater = mover->AddComponent<Eater>();
  for (int i = 0; i < 3; ++i) MakeBox(std::string(1, static_cast<char>('a' + i)), {0.1f * static_cast<float>(i), 0, 2});
  mover->transform()->SetPosition({0, 0, 2});
  host.RunFrames(3);
  EXPECT_EQ(eater->n, 3);
  // Contacts with switched-off objects are dropped, so none is left once the three boxes are
  // inactive.
  EXPECT_EQ(Physics::contactCount(), 0u);
}

}  // namespace
