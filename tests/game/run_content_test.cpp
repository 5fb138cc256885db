#include <gtest/gtest.h>

#include <set>

#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Obb.h"
#include "game/core/ObjectPool.h"
#include "game/run/ResourceManager.h"
#include "game/run/behaviours/Hammer.h"
#include "game/run/behaviours/ObsTilt.h"
#include "game/run/behaviours/Wrecking.h"
#include "tests/game/RunFixture.h"

using namespace engine;
using testsupport::NotesAt;

namespace {

class RunContentTest : public testsupport::RunTest {
 protected:
  // The body's box with the vehicle held at a tilt.
  Obb BodyAt(TypeDrag tilt) {
    player->_rotateLeft->SetLocalEulerAngles({0, 0, tilt == TypeDrag::left ? 60.0f : 0.0f});
    player->_rotateRight->SetLocalEulerAngles({0, 0, tilt == TypeDrag::right ? -60.0f : 0.0f});
    auto* body = player->_rotateRight->Find("Body")->gameObject()->GetComponent<Collider>();
    return MakeObb(body->transform()->localToWorldMatrix(), body->center, body->size);
  }
  static bool Hits(const Obb& body, GameObject* obstacle) {
    std::vector<Collider*> cols;
    obstacle->GetComponentsInChildren(cols);
    for (Collider* c : cols) {
      if (!c->gameObject()->CompareTag("Obs")) continue;
      if (Overlaps(body, MakeObb(c->transform()->localToWorldMatrix(), c->center, c->size))) return true;
    }
    return false;
  }
};

// Every obstacle is passed by exactly one tilt and hit by the two others, at every frame of its
// animation (six seconds cover the longest cycle: the rotor's full turn at 1 degree a frame).
TEST_F(RunContentTest, EveryObstacleIsPassedByExactlyOneTiltWhateverItsPhase) {
  Start(120, NotesAt({1, 2}));
  player->CarFall();
  host.RunFrames(10);
  const auto& names = ResourceManager::Instance()->_obstacles;
  ASSERT_GE(names.size(), 12u);
  const TypeDrag tilts[] = {TypeDrag::none, TypeDrag::left, TypeDrag::right};
  for (const std::string& name : names) {
    GameObject* obs = ObjectPool::Instance->GetObj("Obstacle/" + name);
    ASSERT_NE(obs, nullptr) << name;
    obs->transform()->SetPosition(player->transform()->position());
    obs->transform()->SetRotation(player->transform()->rotation());
    obs->SetActive(true);
    auto* declared = obs->GetComponent<ObsTilt>();
    ASSERT_NE(declared, nullptr) << name;
    int hitsOfPass = 0, missesOfOthers = 0;
    for (int frame = 0; frame < 360; ++frame) {
      host.RunFrames(1);
      for (TypeDrag t : tilts) {
        bool hit = Hits(BodyAt(t), obs);
        if (t == declared->pass) hitsOfPass += hit;
        else missesOfOthers += !hit;
      }
    }
    EXPECT_EQ(hitsOfPass, 0) << name << " hits the tilt that should pass it";
    EXPECT_EQ(missesOfOthers, 0) << name << " lets a wrong tilt through";
    Object::Destroy(obs);
  }
  BodyAt(TypeDrag::none);
}

TEST_F(RunContentTest, HammerSwingsAboutItsSideAndWreckingStartsEitherWay) {
  Start(120, NotesAt({1, 2}));
  for (bool left : {true, false}) {
    GameObject* go = ObjectPool::Instance->GetObj(left ? "Obstacle/hammer_in" : "Obstacle/hammer_out");
    go->SetActive(true);
    host.RunFrames(18);  // the first swing, to 90 degrees, takes 0.3 s
    auto* h = go->GetComponent<Hammer>();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->isLeft, left);
    EXPECT_FLOAT_EQ(h->rotateY, left ? 0.0f : 180.0f);
    Vec3 e = go->transform()->GetChild(0)->localEulerAngles();
    EXPECT_NEAR(e.y, left ? 0.0f : 180.0f, 0.01f);
    EXPECT_NEAR(e.z, 90.0f, 0.01f);
    Object::Destroy(go);
  }
  std::set<int> first;
  for (uint64_t seed = 1; seed <= 8; ++seed) {
    Random::InitState(seed);
    GameObject* go = ObjectPool::Instance->GetObj("Obstacle/wrecking");
    go->SetActive(true);
    host.RunFrames(1);
    first.insert(go->GetComponent<Wrecking>()->firstSwing);
    Object::Destroy(go);
  }
  EXPECT_EQ(first.size(), 2u);
}

}  // namespace
