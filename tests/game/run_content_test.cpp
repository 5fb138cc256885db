// The obstacles as a player meets them: every template is passed by leaning towards its open
// side from 35 degrees to the limit and hit near level or leaning the other way, at every frame
// of its animation; the bot's human-limited hand passes each of them at every animation phase;
// and a contact sheet of every template as the player sees it coming is written for a look.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/BuildPaths.h"
#include "engine/core/Random.h"
#include "engine/host/OffscreenView.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Obb.h"
#include "engine/render/Camera.h"
#include "game/base/ObjectPool.h"
#include "game/run/ResourceManager.h"
#include "game/run/behaviours/Hammer.h"
#include "game/run/behaviours/ObsTilt.h"
#include "game/run/behaviours/Wrecking.h"
#include "tests/game/RunFixture.h"

using namespace engine;
using testsupport::NotesAt;

namespace {

using Boxes = std::vector<Obb>;

// Tilts towards the open side from this far pass; up to kHitUpTo (and all the other way) hit.
constexpr int kPassFrom = 35;
constexpr int kHitUpTo = 25;
// Frames recorded of each template's animation: more than the longest cycle (the rotor's turn of
// 360 frames) plus an approach.
constexpr int kAnimFrames = 480;

class RunContentTest : public testsupport::RunTest {
 protected:
  // The body's box with the vehicle tipped `tilt` degrees (positive: the left pivot).
  Obb BodyAt(float tilt) {
    player->_rotateLeft->SetLocalEulerAngles({0, 0, tilt > 0 ? tilt : 0.0f});
    player->_rotateRight->SetLocalEulerAngles({0, 0, tilt < 0 ? tilt : 0.0f});
    return Body();
  }
  Obb Body() {
    auto* body = player->_rotateRight->Find("Body")->gameObject()->GetComponent<Collider>();
    return MakeObb(body->transform()->localToWorldMatrix(), body->center, body->size);
  }
  static Boxes BoxesOf(GameObject* obstacle) {
    std::vector<Collider*> cols;
    obstacle->GetComponentsInChildren(cols);
    Boxes out;
    for (Collider* c : cols)
      if (c->gameObject()->CompareTag("Obs"))
        out.push_back(MakeObb(c->transform()->localToWorldMatrix(), c->center, c->size));
    return out;
  }
  static bool Hits(const Obb& body, const Boxes& boxes) {
    for (const Obb& b : boxes)
      if (Overlaps(body, b)) return true;
    return false;
  }
  GameObject* Place(const std::string& name, float distance) {
    GameObject* go = ObjectPool::Instance->GetObj("Obstacle/" + name);
    if (!go) return nullptr;
    go->transform()->SetPosition(player->pathCreator->GetPointAtDistance(distance, player->endOfPathInstruction));
    go->transform()->SetRotation(player->pathCreator->GetRotationAtDistance(distance, player->endOfPathInstruction));
    return go;
  }
  // Each template's hit boxes frame by frame from the moment it is switched on at its distance,
  // all recorded together.
  std::vector<std::vector<Boxes>> Record(const std::vector<std::pair<std::string, float>>& placed) {
    std::vector<GameObject*> gos;
    for (auto& [name, d] : placed) {
      gos.push_back(Place(name, d));
      if (gos.back()) gos.back()->SetActive(true);
    }
    std::vector<std::vector<Boxes>> frames(placed.size());
    for (int f = 0; f < kAnimFrames; ++f) {
      host.RunFrames(1);
      for (size_t i = 0; i < gos.size(); ++i)
        if (gos[i]) frames[i].push_back(BoxesOf(gos[i]));
    }
    for (GameObject* go : gos)
      if (go) Object::Destroy(go);
    host.RunFrames(1);
    return frames;
  }
  static TypeDrag PassOf(GameObject* go) {
    auto* t = go ? go->GetComponent<ObsTilt>() : nullptr;
    return t ? t->pass : TypeDrag::none;
  }
};

TEST_F(RunContentTest, EveryObstacleNeedsALeanTowardsItsOpenSideAtEveryFrameOfItsAnimation) {
  Start(120, NotesAt({1, 2}));
  player->CarFall();
  host.RunFrames(10);
  const auto& names = ResourceManager::Instance()->_obstacles;
  ASSERT_GE(names.size(), 10u);
  std::vector<std::pair<int, Obb>> bodies;
  for (int tilt = -60; tilt <= 60; ++tilt) bodies.emplace_back(tilt, BodyAt(static_cast<float>(tilt)));
  BodyAt(0);
  std::set<TypeDrag> sides;
  std::vector<std::pair<std::string, float>> placed;
  for (const std::string& name : names) placed.emplace_back(name, player->distanceTravelled);
  auto recorded = Record(placed);
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    GameObject* probe = Place(name, player->distanceTravelled);
    ASSERT_NE(probe, nullptr) << name;
    TypeDrag pass = PassOf(probe);
    Object::Destroy(probe);
    ASSERT_NE(pass, TypeDrag::none) << name << " should need a lean";
    sides.insert(pass);
    const std::vector<Boxes>& frames = recorded[i];
    ASSERT_EQ(frames.size(), static_cast<size_t>(kAnimFrames)) << name;
    int wrong = 0;
    std::string first;
    for (int f = 0; f < kAnimFrames; ++f) {
      ASSERT_FALSE(frames[static_cast<size_t>(f)].empty()) << name << " has nothing to hit";
      for (auto& [tilt, body] : bodies) {
        int towardsOpen = pass == TypeDrag::left ? tilt : -tilt;
        bool hit = Hits(body, frames[static_cast<size_t>(f)]);
        bool bad = (towardsOpen >= kPassFrom && hit) || (towardsOpen <= kHitUpTo && !hit);
        if (bad && wrong++ == 0)
          first = "frame " + std::to_string(f) + " tilt " + std::to_string(tilt) + (hit ? " hits" : " passes");
      }
    }
    EXPECT_EQ(wrong, 0) << name << ": " << first;
  }
  EXPECT_EQ(sides.size(), 2u);  // both ways to lean occur
}

// The bot's hand (40 pixels a frame at 540 wide, a reaction time from first sight) comes from the
// other full lean 20 units before (0.8 s at normal speed, the closest notes stand) and passes the
// template whatever phase its animation is in when the car arrives.
TEST_F(RunContentTest, TheHumanLimitedHandPassesEveryObstacleAtEveryAnimationPhase) {
  Start(120, NotesAt({1, 2}));
  const std::vector<std::string> names = ResourceManager::Instance()->_obstacles;
  ASSERT_GE(names.size(), 10u);
  // Template i stands at d1[i], the opposite lean's block 20 units before it.
  std::vector<float> d1;
  for (size_t i = 0; i < names.size(); ++i) {
    float d0 = player->distanceTravelled + 45 + 60 * static_cast<float>(i);
    d1.push_back(d0 + 20);
    GameObject* target = Place(names[i], d1.back());
    ASSERT_NE(target, nullptr) << names[i];
    TypeDrag pass = PassOf(target);
    GameObject* before = Place(pass == TypeDrag::left ? "block_left" : "block_right", d0);
    ASSERT_NE(before, nullptr);
    ASSERT_NE(PassOf(before), pass);
    // The car must meet the template in every phase, not crash on the phase of this one run.
    std::vector<Collider*> cols;
    target->GetComponentsInChildren(cols);
    for (Collider* c : cols) c->gameObject()->tag = "Untagged";
    for (auto [go, d] : {std::pair{before, d0}, std::pair{target, d1.back()}}) {
      go->transform()->SetParent(player->parentObstacle.get(), true);
      go->SetActive(true);
      player->_listObs.push_back({d, go});
    }
  }
  RunBot bot(host.pointer(), BotMode::pass);
  host.EveryFrame([&bot] { bot.Step(); });
  std::vector<std::vector<Obb>> approach(names.size());
  ASSERT_TRUE(host.RunUntil(
      [&] {
        float d = player->distanceTravelled;
        for (size_t i = 0; i < names.size(); ++i)
          if (phase() == GamePhase::Phase1 && d > d1[i] - 10 && d < d1[i] + 10) approach[i].push_back(Body());
        return d >= d1.back() + 10 || player->countLose > 0;
      },
      60 * 60));
  EXPECT_EQ(player->countLose, 0) << "crashed on a block before a template";
  EXPECT_GT(bot.lifts, 0);
  EXPECT_LE(bot.longestMove, 40.0f + 1e-3f);
  EXPECT_GE(bot.shortestReaction, 0.15f);
  std::vector<std::pair<std::string, float>> placed;
  for (size_t i = 0; i < names.size(); ++i) placed.emplace_back(names[i], d1[i]);
  auto anim = Record(placed);
  for (size_t i = 0; i < names.size(); ++i) {
    ASSERT_GT(approach[i].size(), 20u) << names[i];
    int hitPhases = 0, firstHit = -1;
    for (size_t p = 0; p + approach[i].size() <= anim[i].size(); ++p) {
      bool hit = false;
      for (size_t f = 0; f < approach[i].size() && !hit; ++f) hit = Hits(approach[i][f], anim[i][p + f]);
      if (hit && hitPhases++ == 0) firstHit = static_cast<int>(p);
    }
    EXPECT_EQ(hitPhases, 0) << names[i] << " is hit when its animation starts " << firstHit
                            << " frames before the approach";
  }
}

// Each template as it approaches, 14 units ahead of the car, tiled into a contact sheet in colour
// and in greyscale (build/obstacle_sheet.png, build/obstacle_sheet_grey.png) to look at. Whatever
// the colour, the obstacle's bulk stands on the side to avoid: the pixels it covers lie mostly on
// that side of the road's middle.
TEST_F(RunContentTest, ContactSheetShowsTheSideToAvoidByShape) {
  OffscreenView view;
  std::string err;
  constexpr int kW = 270, kH = 480, kCols = 5;
  ASSERT_TRUE(view.Open(kW, kH, &err)) << err;
  Start(120, NotesAt({1, 2}));
  host.RunFrames(2);
  const std::vector<std::string> names = ResourceManager::Instance()->_obstacles;
  int rows = static_cast<int>((names.size() + kCols - 1) / kCols);
  Pixels sheet{kW * kCols, kH * rows, std::vector<uint8_t>(static_cast<size_t>(kW * kCols * kH * rows) * 4, 255)};
  Camera* cam = Camera::main();
  ASSERT_NE(cam, nullptr);
  for (size_t i = 0; i < names.size(); ++i) {
    float d = player->distanceTravelled + 14;
    GameObject* go = Place(names[i], d);
    ASSERT_NE(go, nullptr) << names[i];
    TypeDrag pass = PassOf(go);
    go->SetActive(true);
    host.RunFrames(20);  // a third of a second into its animation
    Pixels with = view.Capture();
    go->SetActive(false);
    view.RenderNow();
    Pixels without = view.Capture();
    Object::Destroy(go);
    Vec3 mid = cam->WorldToScreenPoint(player->pathCreator->GetPointAtDistance(d, player->endOfPathInstruction));
    // Pixels the obstacle covers in the lower part of its picture (where it stands on the road;
    // a gate's bar above spans both sides), left and right of the road's middle.
    auto covered = [&](int x, int y) {
      const uint8_t* a = with.At(x, y);
      const uint8_t* b = without.At(x, y);
      return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 30;
    };
    int lo = kH, hi = -1;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        if (covered(x, y)) lo = std::min(lo, y), hi = std::max(hi, y);
    ASSERT_GT(hi, lo) << names[i] << " is not on screen";
    long left = 0, right = 0;
    for (int y = lo; y <= lo + (hi - lo) * 2 / 5; ++y)
      for (int x = 0; x < kW; ++x)
        if (covered(x, y)) (x < mid.x ? left : right)++;
    long avoid = pass == TypeDrag::left ? right : left, open = pass == TypeDrag::left ? left : right;
    EXPECT_GT(avoid, open * 3 / 2) << names[i] << ": " << left << " pixels left, " << right << " right";
    int ox = static_cast<int>(i % kCols) * kW, oy = static_cast<int>(i / kCols) * kH;
    for (int y = 0; y < kH; ++y)
      std::copy_n(&with.rgba[static_cast<size_t>(y * kW) * 4], kW * 4,
                  &sheet.rgba[(static_cast<size_t>(oy + y) * sheet.width + ox) * 4]);
  }
  EXPECT_TRUE(WritePng(sheet, std::string(TILTRUN_BINARY_DIR) + "/obstacle_sheet.png", &err)) << err;
  for (size_t p = 0; p < sheet.rgba.size(); p += 4) {
    auto grey = static_cast<uint8_t>(
        std::lround(0.299 * sheet.rgba[p] + 0.587 * sheet.rgba[p + 1] + 0.114 * sheet.rgba[p + 2]));
    sheet.rgba[p] = sheet.rgba[p + 1] = sheet.rgba[p + 2] = grey;
  }
  EXPECT_TRUE(WritePng(sheet, std::string(TILTRUN_BINARY_DIR) + "/obstacle_sheet_grey.png", &err)) << err;
  view.Close();
}

}  // namespace
