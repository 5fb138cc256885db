// The local haptics plugin: pulses counted while its switch is on, and a short camera shake that
// leaves the camera exactly where the game put it.
#include <gtest/gtest.h>

#include "engine/host/HeadlessHost.h"
#include "engine/render/Camera.h"
#include "sdk/haptics/Haptics.h"
#include "tests/support/EngineFixture.h"

using namespace engine;

namespace {

class HapticsTest : public testsupport::EngineTest {};

TEST_F(HapticsTest, PulsesFollowTheSwitchAndTheShakeLeavesTheCameraWhereItWas) {
  GameObject* camObject = GameObject::Create("Main Camera");
  camObject->tag = "MainCamera";
  camObject->AddComponent<Camera>();
  camObject->transform()->SetLocalPosition({1, 2, 3});
  HeadlessHost host;
  host.RunFrames(1);

  sdk::LocalHaptics h;
  h.SetHapticsActive(false);
  h.HeavyImpact();
  EXPECT_EQ(h.heavyPulses, 0);
  h.SetHapticsActive(true);
  h.LightImpact();
  h.HeavyImpact();
  EXPECT_EQ(h.lightPulses, 1);
  EXPECT_EQ(h.heavyPulses, 1);

  float moved = 0;
  for (int i = 0; i < 30; ++i) {
    host.RunFrames(1);
    Vec3 p = camObject->transform()->localPosition();
    moved = std::max(moved, std::abs(p.x - 1) + std::abs(p.y - 2));
  }
  EXPECT_GT(moved, 0.01f) << "a heavy pulse shakes the camera";
  EXPECT_LT(moved, 0.3f) << "slightly";
  host.RunFrames(1);
  Vec3 p = camObject->transform()->localPosition();
  EXPECT_FLOAT_EQ(p.x, 1);
  EXPECT_FLOAT_EQ(p.y, 2);
  EXPECT_FLOAT_EQ(p.z, 3);
}

}  // namespace
