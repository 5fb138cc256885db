// The shared menu character: one pooled figure, hidden until a window shows it, dancing one of
// five dances with equal chances, and drawn by the menu camera only.
#include <gtest/gtest.h>

#include <map>

#include "engine/host/HeadlessHost.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/UIMain.h"
#include "game/ui/UIMenuCamera.h"
#include "game/ui/UIRootTwoD.h"
#include "game/ui/WindowMgr.h"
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

// However it dances, the figure over the song list stays below its title ("Songs"): every part
// of it, every frame of every dance, is lower on screen than the title's box.
TEST_F(CharacterTest, NoDanceReachesTheTitle) {
  HeadlessHost host;
  ASSERT_TRUE(host.RunUntil([] { return WindowMgr::Instance().IsOpen("UIMain"); }, 120));
  host.RunFrames(30);
  auto* main = UIMain::Instance();
  ASSERT_TRUE(main && main->character && main->character->go);
  auto titleBottom = [](BaseWindow* w, const char* path) {
    auto* rt = w->transform()->Find(path)->gameObject()->GetComponent<RectTransform>();
    rt->Sync();
    Vec2 c[4];
    rt->GetWorldCorners(c);
    return std::min(c[0].y, c[2].y);
  };
  const float bottom = titleBottom(main, "song/title");
  std::vector<MeshRenderer*> parts;
  main->character->go->GetComponentsInChildren<MeshRenderer>(parts, true);
  for (const char* dance : {"Dance", "Dance1", "Dance2", "Dance3", "Dance4"}) {
    main->character->anim->Play(dance);
    float top = -1e9f;
    for (int f = 0; f < 240; ++f) {
      host.RunFrames(1);
      for (MeshRenderer* r : parts) {
        const Mesh* m = r->filter()->sharedMesh();
        const Mat4& w = r->transform()->localToWorldMatrix();
        for (int k = 0; k < 8; ++k) {
          Vec3 corner((k & 1) ? m->boundsMax.x : m->boundsMin.x, (k & 2) ? m->boundsMax.y : m->boundsMin.y,
                      (k & 4) ? m->boundsMax.z : m->boundsMin.z);
          top = std::max(top, Vec3(w * Vec4(corner, 1)).y);
        }
      }
    }
    EXPECT_LT(top, bottom) << dance << " reaches " << top << ", the title's foot is at " << bottom;
  }
}

}  // namespace
