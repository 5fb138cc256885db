// The run scene as the game loads it, drawn through the real renderer on the offscreen driver
// (no display needed) and probed where the camera looks.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/core/BuildPaths.h"
#include "engine/core/World.h"
#include "engine/host/OffscreenView.h"
#include "engine/path/BezierPath.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "game/run/Scenery.h"
#include "tests/game/RunFixture.h"

using namespace engine;
using testsupport::EvenNotes;
using testsupport::NotesAt;

namespace {

struct Rgb {
  int r, g, b;
};
Rgb Px(const Pixels& img, int x, int y) {
  const uint8_t* p = img.At(x, y);
  return {p[0], p[1], p[2]};
}
int Dist(Rgb a, Rgb b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }
Rgb Bytes(const Color& c) {
  return {static_cast<int>(std::lround(c.r * 255)), static_cast<int>(std::lround(c.g * 255)),
          static_cast<int>(std::lround(c.b * 255))};
}

class RunShot : public testsupport::RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    // The splash holds over the start screen a moment; these pictures are of the run.
    ASSERT_TRUE(host.RunUntil([] { return GameObject::Find("FirstUI") == nullptr; }, 120));
  }
  void TearDown() override {
    view.Close();
    Scenery::themeOverride.clear();
    RunTest::TearDown();
  }
  // The vehicle stood at road distance `d` before the first tap, with the road, its obstacles
  // and the scenery brought up to there, drawn.
  Pixels StandAt(float d) {
    player->distanceTravelled = d;
    player->SnapToRoad();
    player->OptimizeRay();
    player->OptimizeObs();
    host.RunFrames(2);
    return view.Capture();
  }
  OffscreenView view;
};

TEST_F(RunShot, RoadInFogWhereTheCameraLooks) {
  Scenery::themeOverride = "dusk";
  Start(120, EvenNotes(0.5f, 119.5f, 0.8f));
  std::string err;
  ASSERT_TRUE(view.Open(540, 960, &err)) << err;
  host.RunFrames(2);  // drawn as frames of the game

  Camera* cam = Camera::main();
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->gameObject()->tag, "MainCamera");
  ASSERT_NE(Light::main(), nullptr);
  ASSERT_TRUE(RenderSettings::fog);  // the scene's look, and the run switches it on
  Rgb fog = Bytes(RenderSettings::fogColor);

  Pixels img = view.Capture();
  ASSERT_EQ(img.width, 540);
  ASSERT_EQ(img.height, 960);
  // Leave the picture next to the build for a look.
  EXPECT_TRUE(WritePng(img, std::string(TILTRUN_BINARY_DIR) + "/run_screenshot.png", &err)) << err;

  // Not blank: many colours.
  std::set<int> colours;
  for (int y = 0; y < img.height; y += 8)
    for (int x = 0; x < img.width; x += 8) {
      Rgb c = Px(img, x, y);
      colours.insert(c.r << 16 | c.g << 8 | c.b);
    }
  EXPECT_GT(colours.size(), 50u);

  // The sky is a gradient, not one colour: darker or deeper at the top of the screen than down
  // at the horizon, which is the fog colour the far road fades into.
  ASSERT_TRUE(RenderSettings::sky.enabled);
  EXPECT_LE(Dist(Bytes(RenderSettings::sky.horizon), fog), 3);
  std::set<int> skyColours;
  for (int y = 960 - 1; y > 960 - 90; y -= 6) {
    Rgb c = Px(img, 20, y);
    skyColours.insert(c.r << 16 | c.g << 8 | c.b);
  }
  EXPECT_GT(skyColours.size(), 8u);
  EXPECT_GT(Dist(Px(img, 20, 955), Px(img, 20, 870)), 20);

  // Road surface ahead of the vehicle (between the vehicle and the first lane marks is plain
  // asphalt; probe beside the middle line), at a few distances: dark asphalt, clearly not fog.
  const BezierPath* road = player->pathCreator.get();
  ASSERT_NE(road, nullptr);
  int roadHits = 0;
  for (float ahead : {4.0f, 8.0f, 14.0f, 20.0f, 28.0f}) {
    float d = player->distanceTravelled + ahead;
    Vec3 centre = road->GetPointAtDistance(d, EndOfPathInstruction::Stop);
    Vec3 side = road->GetRotationAtDistance(d, EndOfPathInstruction::Stop) * Vec3(1, 0, 0);
    Vec3 s = cam->WorldToScreenPoint(centre + side * 1.2f);
    ASSERT_GT(s.z, 0) << ahead;
    int x = static_cast<int>(s.x), y = static_cast<int>(s.y);
    ASSERT_TRUE(x >= 0 && x < 540 && y >= 0 && y < 960) << ahead << ": " << x << "," << y;
    Rgb c = Px(img, x, y);
    if (Dist(c, fog) > 150 && c.r + c.g + c.b < 300) ++roadHits;
  }
  // One probe may land on the vehicle, an obstacle or a coin; the rest show asphalt.
  EXPECT_GE(roadHits, 4);

  // The lower middle of the screen, under the vehicle and up the road, is road, not sky.
  int lowerRoad = 0;
  for (int y = 40; y < 360; y += 40) {
    Rgb c = Px(img, 270 - 60, y);
    if (Dist(c, fog) > 150) ++lowerRoad;
  }
  EXPECT_GE(lowerRoad, 7);

  // Hundreds of instances (the road in spans of its pieces, lane marks, coins, cars, the
  // scenery), a few draw calls.
  EXPECT_GT(view.stats().instances, 100);
  EXPECT_LT(view.stats().drawCalls, 100);
}

// Props stand beside the road wherever the vehicle is: at the start, in the middle and at the
// end. The middle of each part of a prop standing 25 to 110 units ahead and big enough on
// screen is looked for there, in colours the same frame drawn without the scenery does not have.
TEST_F(RunShot, RoadsideObjectsStandAtTheStartTheMiddleAndTheEnd) {
  Scenery::themeOverride = "meadow";
  Start(120, EvenNotes(0.5f, 119.5f, 0.8f));
  std::string err;
  ASSERT_TRUE(view.Open(540, 960, &err)) << err;
  auto* scenery = FindObjectOfType<Scenery>();
  ASSERT_NE(scenery, nullptr);
  ASSERT_NE(scenery->theme(), nullptr);
  const float length = player->pathCreator->length();
  // The finish gate stands in front of the last props: it is not what is looked for here.
  if (GameObject* gate = GameObject::Find("Finish")) gate->SetActive(false);
  for (float d : {player->distanceReal, length / 2, length - 30}) {
    SCOPED_TRACE(d);
    Pixels shown = StandAt(d);
    EXPECT_GT(scenery->PropsBetween(d, d + 150), 10);
    scenery->Show(false);
    Pixels hidden = StandAt(d);
    scenery->Show(true);
    Camera* cam = Camera::main();
    int seen = 0, onScreen = 0;
    const float pixelsPerUnit = 480.0f / std::tan(glm::radians(cam->fieldOfView / 2));
    for (Transform* chunk : scenery->transform()->children())
      for (Transform* prop : chunk->children())
        for (Transform* part : prop->children()) {
          const Mesh* mesh = part->gameObject()->GetComponent<MeshFilter>()->sharedMesh();
          ASSERT_NE(mesh, nullptr);
          const Vec3 size = (mesh->boundsMax - mesh->boundsMin) * prop->localScale().x;
          Vec3 at = Vec3(part->localToWorldMatrix() * Vec4((mesh->boundsMin + mesh->boundsMax) * 0.5f, 1));
          Vec3 s = cam->WorldToScreenPoint(at);
          if (s.z < 25 || s.z > 110 || s.x < 2 || s.x > 537 || s.y < 2 || s.y > 957) continue;
          if (std::min(size.x, size.y) * pixelsPerUnit / s.z < 8) continue;  // thinner than 8 pixels
          ++onScreen;
          if (Dist(Px(shown, int(s.x), int(s.y)), Px(hidden, int(s.x), int(s.y))) > 60) ++seen;
        }
    EXPECT_GT(onScreen, 8);
    // Some stand behind others, behind an obstacle or in a colour close to the ground's.
    EXPECT_GE(seen, onScreen * 2 / 3);
  }
  host.RunFrames(1);
  EXPECT_TRUE(WritePng(view.Capture(), std::string(TILTRUN_BINARY_DIR) + "/run_scenery_end.png", &err)) << err;
}

// Two songs of different themes do not look alike: the same stretch of road in two themes
// differs over most of the sky and the roadside.
TEST_F(RunShot, TwoThemesLookDifferent) {
  std::string err;
  ASSERT_TRUE(view.Open(540, 960, &err)) << err;
  Pixels shots[2];
  const char* themes[2] = {"dusk", "snow"};
  for (int i = 0; i < 2; ++i) {
    Scenery::themeOverride = themes[i];
    Start(120, EvenNotes(0.5f, 119.5f, 0.8f));
    host.RunFrames(2);
    shots[i] = view.Capture();
    EXPECT_TRUE(WritePng(shots[i], std::string(TILTRUN_BINARY_DIR) + "/run_theme_" + themes[i] + ".png", &err));
  }
  int differ = 0, total = 0;
  for (int y = 0; y < 960; y += 4)
    for (int x = 0; x < 540; x += 4) {
      ++total;
      if (Dist(Px(shots[0], x, y), Px(shots[1], x, y)) > 60) ++differ;
    }
  // The road, the car and the obstacles are the same; nearly everything else is not.
  EXPECT_GT(differ, total / 3);
}

}  // namespace

namespace {

// The finish: a chequered gate over the road's end, seen ahead as the song nears its end, and
// confetti from its posts as the car crosses, the road running on past it (left next to the
// build as finish_gate.png and finish_crossed.png).
TEST_F(RunShot, TheFinishGateStandsAtTheRoadsEndAndThrowsConfettiAsTheCarCrosses) {
  Start(120, NotesAt({1, 2}));
  std::string err;
  ASSERT_TRUE(view.Open(540, 960, &err)) << err;
  Tap();
  const float L = player->pathCreator->length();
  player->distanceTravelled = L - 60;
  player->OptimizeRay();
  host.RunFrames(2);
  Pixels ahead = view.Capture();
  EXPECT_TRUE(WritePng(ahead, std::string(TILTRUN_BINARY_DIR) + "/finish_gate.png", &err)) << err;
  Camera* cam = Camera::main();
  GameObject* gate = GameObject::Find("Finish");
  ASSERT_NE(gate, nullptr);
  // The banner's tiles where they stand on screen: white and black both, the black dark, the
  // white light (the fog softens both at 60 units).
  int white = 0, black = 0;
  Transform* banner = gate->transform()->Find("Chequers");
  ASSERT_NE(banner, nullptr);
  for (Transform* tile : banner->children()) {
    Vec3 s = cam->WorldToScreenPoint(tile->position());
    ASSERT_TRUE(s.x >= 0 && s.x < 540 && s.y >= 0 && s.y < 960 && s.z > 0) << s.x << "," << s.y;
    Rgb c = Px(ahead, static_cast<int>(s.x), static_cast<int>(s.y));
    bool isWhite = tile->gameObject()->GetComponent<MeshRenderer>()->material.path == "Materials/finish_white";
    if (isWhite && c.r + c.g + c.b > 450) ++white;
    if (!isWhite && c.r + c.g + c.b < 250) ++black;
  }
  EXPECT_GE(white, 8);
  EXPECT_GE(black, 8);
  EXPECT_FALSE(player->_effWin->activeInHierarchy());

  // Across the line: the confetti flies and the car glides on the road past the gate.
  ASSERT_TRUE(host.RunUntil([this] { return player->isFinish; }, 60 * 4));
  host.RunFrames(30);
  EXPECT_TRUE(player->_effWin->activeInHierarchy());
  int particles = 0;
  for (Transform* burst : player->_effWin->transform()->children())
    particles += burst->gameObject()->GetComponent<ParticleSystem>()->particleCount();
  EXPECT_GT(particles, 20);
  Pixels crossed = view.Capture();
  EXPECT_TRUE(WritePng(crossed, std::string(TILTRUN_BINARY_DIR) + "/finish_crossed.png", &err)) << err;
  // Road under and ahead of the car, not bare ground: asphalt a few units on.
  const BezierPath* road = player->pathCreator.get();
  for (float on : {6.0f, 12.0f}) {
    float d = player->distanceTravelled + on;
    Vec3 side = road->GetRotationAtDistance(d, EndOfPathInstruction::Stop) * Vec3(1, 0, 0);
    Vec3 s = cam->WorldToScreenPoint(road->GetPointAtDistance(d, EndOfPathInstruction::Stop) + side * 1.5f);
    ASSERT_TRUE(s.x >= 0 && s.x < 540 && s.y >= 0 && s.y < 960) << on;
    Rgb c = Px(crossed, static_cast<int>(s.x), static_cast<int>(s.y));
    EXPECT_LT(c.r + c.g + c.b, 260) << on << ": " << c.r << "," << c.g << "," << c.b;
  }
}

}  // namespace
