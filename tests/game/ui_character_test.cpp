// The shared menu character: one pooled figure, hidden until a window shows it, dancing one of
// five dances with equal chances, and drawn by the menu camera only.
#include <gtest/gtest.h>

#include <map>

#include "engine/host/HeadlessHost.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "game/ui/UIMenuCamera.h"
#include "game/ui/UIRootTwoD.h"
#include "tests/support/GameFixture.h"

using namespace engine;

namespace {

class CharacterTest : public testsupport::GameTest {};

TEST_F(CharacterTest, OneSharedFigureThatDancesEachDanceOneTimeInFive) {
  HeadlessHost host;
  host.RunFrames(2);
  ASSERT_NE(UIRootTwoD::Instance(), nullptr);
  std::shared_ptr<UICharacterProxy> a, b;
  UIRootTwoD::Instance()->SetCharacter(a);
  UIRootTwoD::Instance()->SetCharacter(b);
  ASSERT_TRUE(a && a->go && a->anim);
  EXPECT_EQ(a, b);
  EXPECT_FALSE(a->go->activeSelf());
  for (const char* s : {"Dance", "Dance1", "Dance2", "Dance3", "Dance4", "Sad"}) EXPECT_TRUE(a->anim->HasState(s)) << s;
  // Every part of the figure is on the character layer, seen by the menu camera alone.
  std::vector<MeshRenderer*> parts;
  a->go->GetComponentsInChildren<MeshRenderer>(parts, true);
  EXPECT_GT(parts.size(), 15u);
  for (MeshRenderer* r : parts) EXPECT_EQ(r->gameObject()->layer, UIMenuCamera::kCharacterLayer);

  a->SetActive(true);
  std::map<std::string, int> seen;
  const int n = 2000;
  for (int i = 0; i < n; ++i) {
    a->PlayAnim();
    ++seen[a->anim->currentState()];
  }
  ASSERT_EQ(seen.size(), 5u);
  for (auto& [state, count] : seen) {
    EXPECT_TRUE(state == "Dance" || (state.size() == 6 && state[5] >= '1' && state[5] <= '4')) << state;
    EXPECT_NEAR(count, n / 5, 80) << state;  // about 5 standard deviations
  }
  a->SadAnim();
  EXPECT_EQ(a->anim->currentState(), "Sad");
}

TEST_F(CharacterTest, TheMenuCameraDrawsOverTheWindowsInScreenPixels) {
  HeadlessHost host;
  host.RunFrames(2);
  Camera* menu = nullptr;
  for (Camera* c : Camera::AllCameras())
    if (c->overUI) menu = c;
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->cullingMask, 1 << UIMenuCamera::kCharacterLayer);
  EXPECT_NE(Camera::main(), menu);
  // World units are pixels: the screen centre projects to the middle of the screen.
  Vec3 p = menu->WorldToScreenPoint({270, 480, 0});
  EXPECT_NEAR(p.x, 270, 0.5);
  EXPECT_NEAR(p.y, 480, 0.5);
}

}  // namespace
