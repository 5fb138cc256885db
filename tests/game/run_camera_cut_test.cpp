// The camera's cut away from the car at the road's camera-cut spot: from its fixed viewpoint the
// car and the next obstacles stay on screen and readable, so the stretch plays as any other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/core/BuildPaths.h"
#include "engine/host/OffscreenView.h"
#include "engine/render/Camera.h"
#include "game/run/GameConfig.h"
#include "game/run/RunMath.h"
#include "game/run/RunSight.h"
#include "tests/game/RunFixture.h"

using namespace engine;

namespace {

class CameraCutTest : public testsupport::RunTest {
 protected:
  void TearDown() override {
    view.Close();
    RunTest::TearDown();
  }
  // The run of a song of `length` seconds, its bot-driven car a moment before the cut's trigger.
  // Its notes start where the car is 40 units before the trigger, so the car is put there on a
  // clear road and meets the stretch's obstacles as in a whole run.
  void DriveToTheCut(float length) {
    Start(length, testsupport::NotesAt({1, 2}));  // the road's length
    const float L = player->pathCreator->length();
    const std::vector<Road> roads = BuildRoads(StartDistance(L, length), L);
    const std::vector<float> times = CumulativeTimes(roads);
    float from = 0;
    while (DistanceInSection(roads, times, SectionAt(times, from), from) < GameConfig::DIS_XOAN - 40) from += 0.05f;
    Start(length, testsupport::EvenNotes(from, length - 1.0f, 0.9f));
    Tap();
    player->distanceTravelled = GameConfig::DIS_XOAN - 60;
    player->OptimizeRay();
    player->OptimizeObs();
    bot = std::make_unique<RunBot>(host.pointer(), BotMode::pass);
    if (!botHooked)
      host.EveryFrame([this] {
        if (bot) bot->Step();
      });
    botHooked = true;
    ASSERT_TRUE(host.RunUntil([this] { return player->distanceTravelled >= GameConfig::DIS_XOAN - 5; }, 60 * 5));
  }
  std::unique_ptr<RunBot> bot;
  bool botHooked = false;
  Vec3 CarMiddle() const { return player->transform()->position() + player->transform()->up() * 0.6f; }
  // The obstacles from just ahead of the car's front to 1.6 s ahead of it, where a player looks.
  std::vector<const Obs*> Ahead() const {
    std::vector<const Obs*> out;
    for (const Obs& o : player->_listObs)
      if (o._objObs && o._dst > player->distanceTravelled + 2 && o._dst <= player->distanceTravelled + 40)
        out.push_back(&o);
    return out;
  }
  OffscreenView view;
};

// On every frame from the trigger until the camera is back behind the car, for a short song, the
// catalog's SunlitAvenue, a long one and a 20-minute one: the car and the obstacles ahead of it
// are on screen, out of the fog, and no smaller than 30 pixels across (3 units of road width).
TEST_F(CameraCutTest, TheCarAndTheObstaclesAheadStayInViewThroughTheCut) {
  for (float length : {110.3f, 149.2f, 206.0f, 1200.0f}) {
    SCOPED_TRACE(length);
    DriveToTheCut(length);
    Transform* cam = Camera::main()->transform();
    int frames = 0, obstacles = 0;
    bool cut = false;
    // From the trigger: 0.5 s to the viewpoint, 1.5 s held, 0.5 s back behind the car.
    for (int i = 0; i < 60 * 4 && frames < 150; ++i) {
      host.RunFrames(1);
      if (player->distanceTravelled < GameConfig::DIS_XOAN) continue;
      cut = cut || !cam->parent();
      ++frames;
      EXPECT_TRUE(RunSight::Readable(CarMiddle(), 0.05f)) << "car, frame " << i;
      for (const Obs* o : Ahead()) {
        ++obstacles;
        Transform* t = o->_objObs->transform();
        Vec3 middle = t->position() + t->up();
        EXPECT_TRUE(RunSight::Readable(middle)) << "obstacle at " << o->_dst << ", frame " << i;
        Vec3 a = RunSight::Viewport(middle + t->right() * 1.5f), b = RunSight::Viewport(middle - t->right() * 1.5f);
        EXPECT_GE(std::abs(a.x - b.x) * 540.0f, 30.0f) << "obstacle at " << o->_dst << ", frame " << i;
      }
    }
    EXPECT_TRUE(cut);
    EXPECT_EQ(player->countLose, 0);  // the bot, seeing only the screen, passed the stretch
    EXPECT_GT(frames, 140);           // 2.5 s of the cut, and the return
    EXPECT_GT(obstacles, 100);
  }
}

// SunlitAvenue's cut at about 1:54, halfway through the hold, as the player sees it (left next to
// the build as camera_cut.png): the car's red paint where the car is on screen, the next
// obstacle's colour where its block stands.
TEST_F(CameraCutTest, TheHeldViewShowsTheCarAndTheNextObstacle) {
  std::string err;
  ASSERT_TRUE(view.Open(540, 960, &err)) << err;
  DriveToTheCut(149.2f);
  ASSERT_TRUE(host.RunUntil([] { return Camera::main() && !Camera::main()->transform()->parent(); }, 60));
  host.RunFrames(60);  // the camera has settled at its viewpoint
  ASSERT_FALSE(Camera::main()->transform()->parent());
  Pixels img = view.Capture();
  EXPECT_TRUE(WritePng(img, std::string(TILTRUN_BINARY_DIR) + "/camera_cut.png", &err)) << err;
  auto pixel = [&](const Vec3& world) {
    Vec3 s = Camera::main()->WorldToScreenPoint(world);
    EXPECT_TRUE(s.x >= 0 && s.x < 540 && s.y >= 0 && s.y < 960) << s.x << "," << s.y;
    const uint8_t* p = img.At(std::clamp(static_cast<int>(s.x), 0, 539), std::clamp(static_cast<int>(s.y), 0, 959));
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  // The car's body, painted red-orange (it tilts with the lean).
  Transform* body = player->_rotateRight->GetChild(0);
  auto car = pixel(body->TransformPoint({0, 0.6f, 1.0f}));
  // (The run's themes light it differently; red it stays.)
  EXPECT_TRUE(car[0] > 80 && car[0] > 2 * car[1] && car[0] > 2 * car[2]) << car[0] << "," << car[1] << "," << car[2];
  std::vector<const Obs*> ahead = Ahead();
  ASSERT_FALSE(ahead.empty());
  // The next obstacle, a block on one side (the camera-cut stretch has only those): orange when it
  // stands right of the middle (lean left), blue when left of it.
  Transform* t = ahead.front()->_objObs->transform();
  bool right = ahead.front()->_objObs->name == "Obstacle/block_right";
  auto block = pixel(t->position() + t->up() * 0.8f + t->right() * (right ? 2.3f : -2.3f));
  if (right) {
    EXPECT_TRUE(block[0] > block[2] + 60 && block[1] > block[2]) << block[0] << "," << block[1] << "," << block[2];
  } else {
    EXPECT_TRUE(block[2] > block[0] + 40) << block[0] << "," << block[1] << "," << block[2];
  }
}

}  // namespace
