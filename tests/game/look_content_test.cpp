// The committed look of the game: the UI atlas, the materials, and what the run scene shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "engine/core/BuildPaths.h"
#include "engine/core/Instantiate.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/resources/Resources.h"
#include "game/run/ResourceManager.h"
#include "game/run/RoadSpans.h"
#include "game/run/behaviours/ObsTilt.h"
#include "tests/game/RunFixture.h"

using namespace engine;

namespace {

class LookContent : public testsupport::GameTest {};

TEST_F(LookContent, AtlasHoldsEverySpriteTheWindowsUse) {
  // Icons, stars and slots, the disc, the tutorial hand, the progress bar, buttons, switch icons
  // and the revive countdown ring.
  const char* names[] = {"play",           "locked",      "star",          "star_empty",    "disc",
                         "hand",           "progress_bg", "progress_fill", "progress_head", "button_green",
                         "button_blue",    "button_grey", "switch_on",     "switch_off",    "revive_ring",
                         "revive_ring_bg", "white"};
  std::shared_ptr<Texture> sheet;
  for (const char* name : names) {
    std::string err;
    auto s = Resources::LoadSprite(std::string("Atlas/main/") + name, &err);
    ASSERT_TRUE(s) << name << ": " << err;
    EXPECT_EQ(s->name, name);
    if (!sheet) sheet = s->texture;
    EXPECT_EQ(s->texture, sheet) << name << " is not on the one atlas texture";
    ASSERT_TRUE(s->texture);
    ASSERT_TRUE(s->texture->Pixels(&err)) << err;  // an image file's pixels are decoded when wanted
    const Texture& t = *s->texture;
    int x = static_cast<int>(s->rect.x), y = static_cast<int>(s->rect.y);
    int w = static_cast<int>(s->rect.z), h = static_cast<int>(s->rect.w);
    ASSERT_TRUE(w > 0 && h > 0 && x >= 0 && y >= 0 && x + w <= t.width && y + h <= t.height) << name;
    EXPECT_LE(s->border.x + s->border.z, w) << name;
    EXPECT_LE(s->border.y + s->border.w, h) << name;
    // Something is drawn in the rectangle, and its edge pixels fade out (no clipped shape),
    // except the plain white square.
    int opaque = 0, edgeOpaque = 0;
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) {
        uint8_t a = t.rgba[(static_cast<size_t>(y + j) * t.width + (x + i)) * 4 + 3];
        if (a > 100) ++opaque;  // the translucent backgrounds are about 0.55
        if (a > 200 && (i == 0 || j == 0 || i == w - 1 || j == h - 1)) ++edgeOpaque;
      }
    EXPECT_GT(opaque, w * h / 20) << name;
    if (std::string(name) != "white") {
      EXPECT_EQ(edgeOpaque, 0) << name;
    }
  }
  std::string err;
  EXPECT_FALSE(Resources::LoadSprite("Atlas/main/no_such_icon", &err));
  EXPECT_NE(err.find("has no sprite no_such_icon"), std::string::npos) << err;
}

// The colour says which way to lean (one colour per side, the same for every kind), and white
// chevron marks say it again for players who cannot tell the colours apart.
TEST_F(LookContent, ObstaclesWearTheColourOfTheirSideToLeanAndChevronMarks) {
  const std::vector<std::string> kinds = {"block_left", "block_right", "hammer_in", "hammer_out", "wrecking",
                                          "saw_left",   "saw_right",   "barrier",   "rotor",      "wheel_gate",
                                          "arch_left",  "arch_right",  "fast_bar"};
  const std::map<TypeDrag, std::string> colourOf = {{TypeDrag::left, "Materials/obs_lean_left"},
                                                    {TypeDrag::right, "Materials/obs_lean_right"}};
  const std::set<std::string> machinery = {"Materials/obs_steel", "Materials/obs_blade", "Materials/obs_dark"};
  for (const std::string& name : kinds) {
    std::string err;
    auto tmpl = Resources::LoadTemplate("Prefab/Obstacle/" + name, &err);
    ASSERT_TRUE(tmpl) << err;
    GameObject* go = Instantiate(*tmpl);
    ASSERT_NE(go, nullptr) << name;
    auto* tilt = go->GetComponent<ObsTilt>();
    ASSERT_TRUE(tilt && tilt->pass != TypeDrag::none) << name;
    std::vector<MeshRenderer*> parts;
    go->GetComponentsInChildren(parts, true);
    ASSERT_FALSE(parts.empty()) << name << " shows nothing";
    std::set<std::string> colours;
    int chevrons = 0;
    for (MeshRenderer* r : parts) {
      ASSERT_NE(r->sharedMaterial(), nullptr) << name << "/" << r->gameObject()->name;
      ASSERT_TRUE(r->filter() && r->filter()->sharedMesh()) << name << "/" << r->gameObject()->name;
      const std::string& m = r->sharedMaterial()->name;
      if (m == "Materials/obs_chevron") ++chevrons;
      else if (!machinery.count(m)) colours.insert(m);
    }
    EXPECT_EQ(colours, std::set<std::string>{colourOf.at(tilt->pass)}) << name;
    EXPECT_GE(chevrons, 4) << name;  // at least two marks of two arms
    Object::Destroy(go);
  }
}

// Orange means lean left and blue lean right, and nothing else in the run's world may look like
// either: every other material (cars, coins, props, road, themes) keeps well away from both.
TEST_F(LookContent, NothingButTheObstaclesWearTheirTwoColours) {
  std::string err;
  auto left = Resources::LoadMaterial("Materials/obs_lean_left", &err);
  auto right = Resources::LoadMaterial("Materials/obs_lean_right", &err);
  ASSERT_TRUE(left && right) << err;
  int checked = 0;
  for (const auto& e :
       std::filesystem::directory_iterator(std::string(TILTRUN_SOURCE_DIR) + "/assets/Resources/Materials")) {
    const std::string name = "Materials/" + e.path().stem().string();
    // The menu's figure (char_*) dances in the windows, not on the road.
    if (name == left->name || name == right->name || name.starts_with("Materials/char_")) continue;
    auto m = Resources::LoadMaterial(name, &err);
    ASSERT_TRUE(m) << err;
    for (const auto& lean : {left, right}) {
      const float d = glm::length(Vec3(m->color) - Vec3(lean->color));
      EXPECT_GT(d, 0.3f) << name << " looks like " << lean->name;
    }
    ++checked;
  }
  EXPECT_GT(checked, 50);
}

class RunLook : public testsupport::RunTest {};

TEST_F(RunLook, RunSceneShowsARoadAVehicleCoinsAndRoadsideCars) {
  Start(120, testsupport::EvenNotes(0.5f, 119.5f, 0.8f));
  std::map<std::string, int> renderersByMaterial;
  std::set<const Mesh*> roadMeshes;
  for (MeshRenderer* r : MeshRenderer::Active()) {
    ASSERT_NE(r->sharedMaterial(), nullptr) << r->gameObject()->name;
    ASSERT_TRUE(r->filter() && r->filter()->sharedMesh()) << r->gameObject()->name;
    ++renderersByMaterial[r->sharedMaterial()->name];
    if (r->sharedMaterial()->name == "Materials/road") roadMeshes.insert(r->filter()->sharedMesh());
  }
  // The active window of road pieces: hundreds, drawn in spans of several pieces, all one mesh
  // and one material (one batch).
  const RoadSpans* spans = GameObject::Find("RoadLook")->GetComponent<RoadSpans>();
  ASSERT_NE(spans, nullptr);
  EXPECT_GT(spans->spansOn() * spans->piecesPerSpan, 300);
  EXPECT_LT(renderersByMaterial["Materials/road"], 100);
  EXPECT_EQ(roadMeshes.size(), 1u);
  EXPECT_GT(renderersByMaterial["Materials/coin"], 20);
  EXPECT_GT(renderersByMaterial["Materials/ai_car_plum"] + renderersByMaterial["Materials/ai_car_teal"] +
                renderersByMaterial["Materials/ai_car_cream"],
            10);
  // The vehicle: a painted body, glass, lights and four tyres under the tilting body.
  Transform* body = player->_rotateRight->Find("Body");
  ASSERT_NE(body, nullptr);
  std::vector<MeshRenderer*> parts;
  body->gameObject()->GetComponentsInChildren(parts);
  std::map<std::string, int> vehicle;
  for (MeshRenderer* r : parts) ++vehicle[r->sharedMaterial()->name];
  EXPECT_GE(vehicle["Materials/car_paint"], 2);
  EXPECT_EQ(vehicle["Materials/tyre"], 4);
  EXPECT_EQ(vehicle["Materials/tail_light"], 2);
  EXPECT_EQ(vehicle["Materials/car_glass"], 1);
}

}  // namespace
