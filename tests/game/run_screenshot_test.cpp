// The run scene as the game loads it, drawn through the real renderer on the offscreen driver
// (no display needed) and probed where the camera looks.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/host/OffscreenView.h"
#include "engine/path/BezierPath.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSettings.h"
#include "tests/game/RunFixture.h"

using namespace engine;
using testsupport::EvenNotes;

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
  void TearDown() override {
    view.Close();
    RunTest::TearDown();
  }
  OffscreenView view;
};

TEST_F(RunShot, RoadInFogWhereTheCameraLooks) {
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

  // Up top the sky is the fog colour the far road fades into.
  EXPECT_LE(Dist(Px(img, 270, 950), fog), 6);
  EXPECT_LE(Dist(Px(img, 20, 930), fog), 6);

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

  // Hundreds of instances (the road in spans of its pieces, lane marks, coins, cars), a few draw
  // calls.
  EXPECT_GT(view.stats().instances, 100);
  EXPECT_LT(view.stats().drawCalls, 100);
}

}  // namespace
