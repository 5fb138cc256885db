// Drawing through the real GL renderer on SDL's offscreen driver (no display needed), probed at
// known pixels.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <filesystem>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/host/HeadlessHost.h"
#include "engine/host/OffscreenView.h"
#include "engine/host/SdlHost.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Screen.h"
#include "tests/support/EngineFixture.h"

using namespace engine;

namespace {

struct Rgb {
  int r, g, b;
};
Rgb Px(const Pixels& img, int x, int y) {
  const uint8_t* p = img.At(x, y);
  return {p[0], p[1], p[2]};
}
::testing::AssertionResult Near(Rgb got, Rgb want, int tol = 12) {
  if (std::abs(got.r - want.r) <= tol && std::abs(got.g - want.g) <= tol && std::abs(got.b - want.b) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << got.r << "," << got.g << "," << got.b << ") want (" << want.r
                                       << "," << want.g << "," << want.b << ")";
}

class RenderShot : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RenderSettings::Reset();
    std::string err;
    ASSERT_TRUE(view.Open(270, 480, &err)) << err;
    GameObject* camObj = GameObject::Create("Main Camera");
    camObj->tag = "MainCamera";
    cam = camObj->AddComponent<Camera>();
    cam->backgroundColor = {0, 0, 1, 1};
    camObj->transform()->SetPosition({0, 0, -10});
    GameObject* sun = GameObject::Create("Sun");
    sun->AddComponent<Light>()->color = {1, 1, 1, 1};
    // Straight along the camera's view: faces towards the camera are fully lit.
    sun->transform()->SetEulerAngles({0, 0, 0});
    RenderSettings::ambientLight = {0, 0, 0, 1};
  }
  void TearDown() override {
    view.Close();
    Screen::Reset();
    EngineTest::TearDown();
  }
  MeshRenderer* Box(Vec3 pos, std::shared_ptr<Material> mat, Vec3 scale = Vec3(1)) {
    GameObject* go = GameObject::Create("Box");
    go->AddComponent<MeshFilter>()->SetMesh(Mesh::Builtin("Cube"), "Cube");
    auto* r = go->AddComponent<MeshRenderer>();
    r->SetMaterial(std::move(mat));
    go->transform()->SetPosition(pos);
    go->transform()->SetLocalScale(scale);
    return r;
  }
  static std::shared_ptr<Material> Mat(Color c) {
    auto m = std::make_shared<Material>();
    m->color = c;
    return m;
  }
  OffscreenView view;
  Camera* cam = nullptr;
};

TEST_F(RenderShot, LitBoxOnClearColourAndScreenSizeFollowsTheView) {
  EXPECT_EQ(Screen::width(), 270);
  EXPECT_EQ(Screen::height(), 480);
  Box({0, 0, 0}, Mat({1, 0, 0, 1}), Vec3(2));
  view.RenderNow();
  Pixels img = view.Capture();
  ASSERT_EQ(img.width, 270);
  ASSERT_EQ(img.height, 480);
  EXPECT_TRUE(Near(Px(img, 135, 240), {255, 0, 0}));  // the face towards the camera, fully lit
  EXPECT_TRUE(Near(Px(img, 5, 5), {0, 0, 255}));      // the clear colour around it
  EXPECT_TRUE(Near(Px(img, 135, 470), {0, 0, 255}));
  // The box is where the camera projects it.
  Vec3 corner = cam->WorldToScreenPoint({0.9f, 0.9f, -1});
  EXPECT_TRUE(Near(Px(img, static_cast<int>(corner.x) - 1, static_cast<int>(corner.y) - 1), {255, 0, 0}));
  Vec3 outside = cam->WorldToScreenPoint({1.2f, 1.2f, -1});
  EXPECT_TRUE(Near(Px(img, static_cast<int>(outside.x) + 1, static_cast<int>(outside.y) + 1), {0, 0, 255}));
}

TEST_F(RenderShot, LightingShadesFacesTurnedAwayAndAmbientLifts) {
  // A light from above: the front face gets only the ambient light.
  GameObject::Find("Sun")->transform()->SetEulerAngles({90, 0, 0});
  RenderSettings::ambientLight = {0.25f, 0.25f, 0.25f, 1};
  Box({0, 0, 0}, Mat({1, 1, 1, 1}), Vec3(2));
  view.RenderNow();
  EXPECT_TRUE(Near(Px(view.Capture(), 135, 240), {64, 64, 64}, 4));
}

TEST_F(RenderShot, FogTurnsFarObjectsIntoTheFogColourAndCanBeSwitchedOff) {
  RenderSettings::fog = true;
  RenderSettings::fogColor = {0, 1, 0, 1};
  RenderSettings::fogStartDistance = 5;
  RenderSettings::fogEndDistance = 15;
  Box({0, 0, 0}, Mat({1, 0, 0, 1}), Vec3(2));  // front face 9 units away: 60 % red, 40 % fog
  view.RenderNow();
  EXPECT_TRUE(Near(Px(view.Capture(), 135, 240), {153, 102, 0}, 6));
  RenderSettings::fog = false;
  view.RenderNow();
  EXPECT_TRUE(Near(Px(view.Capture(), 135, 240), {255, 0, 0}));
}

TEST_F(RenderShot, FogOfAHugeGroundPlaneFollowsEachPixelsDistance) {
  // Two triangles thousands of units across: fog worked out at their far corners and spread over
  // the face would hide the ground right in front of the camera.
  RenderSettings::fog = true;
  RenderSettings::fogColor = {0, 1, 0, 1};
  RenderSettings::fogStartDistance = 20;
  RenderSettings::fogEndDistance = 60;
  GameObject* go = GameObject::Create("Ground");
  go->AddComponent<MeshFilter>()->SetMesh(Mesh::Builtin("Plane"), "Plane");
  auto* r = go->AddComponent<MeshRenderer>();
  r->SetMaterial(Mat({1, 0, 0, 1}));
  r->sharedMaterial()->unlit = true;
  go->transform()->SetPosition({0, -2, 0});
  go->transform()->SetLocalScale({8000, 1, 8000});
  view.RenderNow();
  Vec3 near = cam->WorldToScreenPoint({0, -2, -4});  // 6 units from the eye: no fog yet
  EXPECT_TRUE(Near(Px(view.Capture(), static_cast<int>(near.x), static_cast<int>(near.y)), {255, 0, 0}, 4));
  Vec3 far = cam->WorldToScreenPoint({0, -2, 200});  // past the fog's end
  EXPECT_TRUE(Near(Px(view.Capture(), static_cast<int>(far.x), static_cast<int>(far.y)), {0, 255, 0}, 4));
}

TEST_F(RenderShot, FogOfAWideWallNearTheFogStartFollowsEachPixelsDistance) {
  // Ordinary objects get their fog at the corners; a wall this wide and near would be fogged like
  // its far corners in the middle.
  RenderSettings::fog = true;
  RenderSettings::fogColor = {0, 1, 0, 1};
  RenderSettings::fogStartDistance = 20;
  RenderSettings::fogEndDistance = 60;
  MeshRenderer* wall = Box({0, 0, 15}, Mat({1, 0, 0, 1}), Vec3(60, 40, 1));
  wall->sharedMaterial()->unlit = true;
  view.RenderNow();
  // The middle is 24.5 units from the eye: (60 - 24.5) / 40 of red.
  EXPECT_TRUE(Near(Px(view.Capture(), 135, 240), {226, 29, 0}, 4));
}

TEST_F(RenderShot, ThousandsOfBoxesCostOneDrawCallPerMeshAndMaterial) {
  auto red = Mat({1, 0, 0, 1}), white = Mat({1, 1, 1, 1});
  for (int i = 0; i < 2000; ++i) Box({(i % 40) * 0.6f - 12, -3, (i / 40) * 0.6f}, i % 2 ? red : white, Vec3(0.5f));
  Box({0, 0, -20}, red);  // behind the camera
  view.RenderNow();
  EXPECT_EQ(view.stats().drawCalls, 2);
  EXPECT_EQ(view.stats().batches, 2);
  EXPECT_GE(view.stats().culled, 1);
  EXPECT_EQ(view.stats().instances + view.stats().culled, 2001);
}

TEST_F(RenderShot, TransparentMaterialsBlendOverWhatIsBehind) {
  Box({0, 0, 2}, Mat({1, 0, 0, 1}), Vec3(3));
  auto glass = Mat({0, 1, 0, 0.5f});
  glass->transparent = true;
  glass->unlit = true;
  Box({0, 0, -2}, glass, Vec3(1));
  view.RenderNow();
  EXPECT_TRUE(Near(Px(view.Capture(), 135, 240), {128, 128, 0}, 6));
}

TEST_F(RenderShot, ParticlesDrawAsCameraFacingQuads) {
  GameObject* go = GameObject::Create("Efx");
  auto* ps = go->AddComponent<ParticleSystem>();
  ps->startSpeed = 0;
  ps->shapeRadius = 0;
  ps->startSize = 4;
  ps->startColor = ps->endColor = {1, 1, 0, 1};
  ps->startLifetime = 5;
  ps->burstCount = 1;
  ps->Clear();  // the burst of playing on creation
  ps->Play();
  view.RenderNow();
  EXPECT_EQ(view.stats().particles, 1);
  Rgb c = Px(view.Capture(), 135, 240);
  EXPECT_GT(c.r, 200);
  EXPECT_GT(c.g, 200);
  EXPECT_LT(c.b, 60);
}

// A texture that can make its pixels again (an image file's, the sky's) has them made when it is
// first drawn, not before, lets them go once uploaded, and makes them again for a new GL context
// only; one that cannot make them is drawn white, said once.
TEST_F(RenderShot, RefilledTexturesArePaintedWhenDrawnLetGoAndPaintedAgainForANewContext) {
  int made = 0, failed = 0;
  auto green = std::make_shared<Texture>();
  green->path = "green";
  green->width = green->height = 2;
  green->refill = [&made](Texture& t, std::string*) {
    ++made;
    t.rgba.assign(2 * 2 * 4, 0);
    for (size_t i = 1; i < t.rgba.size(); i += 4) t.rgba[i] = t.rgba[i + 2] = 255;  // green, opaque
    return true;
  };
  auto broken = std::make_shared<Texture>();
  broken->path = "broken";
  broken->width = broken->height = 2;
  broken->refill = [&failed](Texture&, std::string* error) {
    ++failed;
    *error = "gone";
    return false;
  };
  auto unlit = [](std::shared_ptr<Texture> t) {
    auto m = Mat({1, 1, 1, 1});
    m->unlit = true;
    m->texture = std::move(t);
    return m;
  };
  Box({-1.5f, 0, 0}, unlit(green));
  Box({1.5f, 0, 0}, unlit(broken));
  EXPECT_EQ(made, 0);
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    view.RenderNow();
    const Pixels img = view.Capture();
    EXPECT_TRUE(Near(Px(img, static_cast<int>(cam->WorldToScreenPoint({-1.5f, 0, -0.5f}).x), 240), {0, 255, 0}));
    EXPECT_TRUE(Near(Px(img, static_cast<int>(cam->WorldToScreenPoint({1.5f, 0, -0.5f}).x), 240), {255, 255, 255}));
    EXPECT_EQ(made, 1);
    EXPECT_EQ(failed, 1);
    EXPECT_TRUE(green->rgba.empty()) << "the card holds them";
  }
  view.Close();
  std::string err;
  ASSERT_TRUE(view.Open(270, 480, &err)) << err;
  view.RenderNow();
  EXPECT_TRUE(
      Near(Px(view.Capture(), static_cast<int>(cam->WorldToScreenPoint({-1.5f, 0, -0.5f}).x), 240), {0, 255, 0}));
  EXPECT_EQ(made, 2);
  EXPECT_EQ(failed, 1);
  EXPECT_TRUE(green->Pixels());  // for whoever reads them
  EXPECT_EQ(made, 3);
  EXPECT_EQ(green->rgba[1], 255);
}

// Only the sky on screen keeps its panorama on the card; a sky that comes back is painted again,
// the same.
TEST_F(RenderShot, ASkyGivesUpItsPanoramaWhenAnotherIsDrawnAndComesBackTheSame) {
  auto skyOf = [](Color zenith, Color horizon) {
    Sky s;
    s.enabled = true;
    s.zenith = zenith;
    s.horizon = horizon;
    s.sunGlow = 0;
    s.sunSize = 0;
    return s;
  };
  const Sky red = skyOf({0.8f, 0.1f, 0.1f, 1}, {0.9f, 0.2f, 0.1f, 1});
  const Sky green = skyOf({0.1f, 0.7f, 0.2f, 1}, {0.2f, 0.8f, 0.2f, 1});
  RenderSettings::sky = red;
  view.RenderNow();
  const Rgb redSeen = Px(view.Capture(), 60, 380);
  EXPECT_GT(redSeen.r, 150);
  EXPECT_LT(redSeen.g, 100);
  std::shared_ptr<Texture> redPanorama = RenderSettings::sky.panorama;
  ASSERT_TRUE(redPanorama);
  EXPECT_NE(redPanorama->gpuId, 0u);
  EXPECT_TRUE(redPanorama->rgba.empty());
  RenderSettings::sky = green;
  view.RenderNow();
  EXPECT_GT(Px(view.Capture(), 60, 380).g, 150);
  EXPECT_EQ(redPanorama->gpuId, 0u) << "the sky no longer drawn still holds its panorama on the card";
  RenderSettings::sky = red;
  view.RenderNow();
  EXPECT_EQ(RenderSettings::sky.panorama, redPanorama);
  EXPECT_TRUE(Near(Px(view.Capture(), 60, 380), redSeen, 0));
}

TEST_F(RenderShot, HeadlessFramesDrawAndScreenshotIsAReadablePng) {
  Box({0, 0, 0}, Mat({1, 1, 1, 1}), Vec3(2));
  HeadlessHost host;
  host.RunFrames(3);  // each frame draws into the view
  std::string path = dataDir + "/shot.png", err;
  ASSERT_TRUE(view.SaveScreenshot(path, &err)) << err;
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 4);
  ASSERT_TRUE(px);
  EXPECT_EQ(w, 270);
  EXPECT_EQ(h, 480);
  // Row 240 from the top, column 135: the white box.
  const unsigned char* centre = px + (240 * 270 + 135) * 4;
  EXPECT_GT(centre[0], 240);
  const unsigned char* top = px + (2 * 270 + 2) * 4;  // top-left corner: clear colour
  EXPECT_LT(top[0], 10);
  EXPECT_GT(top[2], 240);
  stbi_image_free(px);
  EXPECT_FALSE(view.SaveScreenshot("/nonexistent-dir/x.png", &err));
  EXPECT_FALSE(err.empty());
}

}  // namespace

namespace {

class WindowHost : public testsupport::EngineTest {};

TEST_F(WindowHost, ScreenshotOfFrameNIsWrittenAfterExactlyNFixedFrames) {
  GameObject* camObj = GameObject::Create("Cam");
  camObj->AddComponent<Camera>()->backgroundColor = {1, 0, 1, 1};
  int before = 0;
  SdlHostOptions o;
  o.width = 180;
  o.height = 320;
  o.screenshotPath = dataDir + "/window.png";
  o.screenshotFrame = 5;
  o.beforeFrame = [&] { ++before; };
  int64_t startFrame = Time::frameCount();
  EXPECT_EQ(SdlHost::Run(o), 0);
  EXPECT_EQ(before, 5);
  EXPECT_EQ(Time::frameCount() - startFrame, 5);
  EXPECT_NEAR(Time::time(), 5.0 / 60.0, 1e-6);  // five steps of exactly 1/60 s
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load(o.screenshotPath.c_str(), &w, &h, &n, 4);
  ASSERT_TRUE(px);
  EXPECT_EQ(w, 180);
  EXPECT_EQ(h, 320);
  EXPECT_EQ(px[0], 255);
  EXPECT_EQ(px[1], 0);
  EXPECT_EQ(px[2], 255);
  stbi_image_free(px);
  EXPECT_EQ(Screen::width(), 180);
  Screen::Reset();

  o.screenshotPath = "/nonexistent-dir/window.png";
  EXPECT_EQ(SdlHost::Run(o), 1);
}

}  // namespace
