// The world beside the road: the themes as committed, the placing of props, and the scenery of a
// run as the vehicle drives.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/core/BuildPaths.h"
#include "engine/core/Instantiate.h"
#include "engine/core/World.h"
#include "engine/io/FileUtil.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/resources/Resources.h"
#include "game/run/Scenery.h"
#include "game/run/SceneryTheme.h"
#include "game/tables/SongLook.h"
#include "tests/game/RunFixture.h"

using namespace engine;
using testsupport::EvenNotes;

namespace {

// A theme that can't be loaded gives empty text instead of a null dereference, which leaves it to
// the parser and the checks after it to report the trouble.
std::string ThemeText(const std::string& name) {
  auto t = Resources::LoadText("Themes/" + name);
  return t ? t->text : std::string();
}

class SceneryContent : public testsupport::GameTest {};

TEST_F(SceneryContent, EveryThemeReadsAndItsPropsAreMadeOfMeshesAndMaterials) {
  // The names come from the song table's list, not from a directory, so a theme file is tested
  // only once that list names it.
  for (const std::string& name : SongThemes()) {
    SCOPED_TRACE(name);
    std::string err;
    auto theme = ParseSceneryTheme(ThemeText(name), &err);
    ASSERT_TRUE(theme) << err;
    // The file is found by its name, so the name written inside has to agree with it.
    EXPECT_EQ(theme->name, name);
    EXPECT_TRUE(theme->sky.enabled);
    EXPECT_TRUE(theme->sky.layers[0].enabled);
    // The far road melts into the horizon.
    EXPECT_EQ(theme->fog, theme->sky.horizon);
    EXPECT_TRUE(Resources::LoadMaterial("Materials/" + theme->ground, &err)) << err;
    EXPECT_TRUE(Resources::LoadMaterial("Materials/" + theme->edges, &err)) << err;
    EXPECT_GE(theme->props.size(), 4u);
    // A theme needs at least one material that pulses on the notes and one that pulses on the
    // beat; a single target can satisfy only one of the two.
    bool notePulse = false, beatPulse = false;
    for (const PulseTarget& p : theme->pulse) {
      EXPECT_TRUE(Resources::LoadMaterial("Materials/" + p.material, &err)) << err;
      (p.onBeat ? beatPulse : notePulse) = true;
    }
    EXPECT_TRUE(notePulse && beatPulse);
    for (const PropRule& r : theme->props) {
      auto t = Resources::LoadTemplate("Prefab/" + r.templateName, &err);
      ASSERT_TRUE(t) << err;
      GameObject* go = Instantiate(*t);
      ASSERT_NE(go, nullptr);
      ASSERT_GT(go->transform()->childCount(), 0) << r.templateName;
      // Only direct children are looked at, so a prop template must keep its mesh parts one level
      // below its root, each with both a filter and a renderer.
      for (Transform* part : go->transform()->children()) {
        auto* f = part->gameObject()->GetComponent<MeshFilter>();
        auto* m = part->gameObject()->GetComponent<MeshRenderer>();
        ASSERT_TRUE(f && m) << r.templateName;
        EXPECT_TRUE(f->sharedMesh()) << r.templateName << " " << f->mesh.path;
        EXPECT_TRUE(m->sharedMaterial()) << r.templateName << " " << m->material.path;
      }
      Object::Destroy(go);
    }
  }
}

// Meshes are unions of convex parts; a triangle wound the wrong way faces into its part and the
// renderer culls it, leaving a hole. Parts are the groups of triangles sharing corners.
TEST_F(SceneryContent, CommittedMeshesFaceOutOfTheirParts) {
  int meshes = 0;
  // Walks the source tree's own folder, so a new mesh is tested without being listed here.
  // Whatever lies in that folder is read as mesh JSON, so other files don't belong there.
  for (const auto& e :
       std::filesystem::directory_iterator(std::string(TILTRUN_SOURCE_DIR) + "/assets/Resources/Meshes")) {
    const std::string name = e.path().stem().string();
    SCOPED_TRACE(name);
    std::string text;
    ASSERT_TRUE(ReadFile(e.path().string(), &text, nullptr));
    auto j = nlohmann::json::parse(text);
    std::vector<float> p = j["positions"].get<std::vector<float>>();
    std::vector<int> t = j["triangles"].get<std::vector<int>>();
    const int n = static_cast<int>(p.size() / 3);
    std::vector<int> root(n);
    for (int i = 0; i < n; ++i) root[i] = i;
    // Union-find with path compression: the assignment returns the root it stores, so later
    // lookups are short. It is a std::function because the lambda calls itself.
    std::function<int(int)> find = [&](int i) { return root[i] == i ? i : root[i] = find(root[i]); };
    // Joins the three corners of each triangle. Triangles 0 1 2 and 2 3 4 share corner 2: the
    // links become 0 to 1, 1 to 2, 2 to 3, 3 to 4, and all five end at root 4. Corners are shared
    // by index, not by position: a flat face with vertices of its own would be a part by itself,
    // with its centre in its own plane, and would fail the check below.
    for (size_t k = 0; k < t.size(); k += 3) {
      root[find(t[k])] = find(t[k + 1]);
      root[find(t[k + 1])] = find(t[k + 2]);
    }
    std::map<int, Vec3> sum;
    std::map<int, int> count;
    auto at = [&](int i) { return Vec3(p[i * 3], p[i * 3 + 1], p[i * 3 + 2]); };
    for (int i = 0; i < n; ++i) {
      sum[find(i)] += at(i);
      ++count[find(i)];
    }
    for (size_t k = 0; k < t.size(); k += 3) {
      const Vec3 a = at(t[k]), b = at(t[k + 1]), c = at(t[k + 2]);
      // The mean of a part's vertices lies inside it because the part is convex; for a hollow or
      // bent part this would not hold.
      const Vec3 centre = sum[find(t[k])] / static_cast<float>(count[find(t[k])]);
      // The normal must point away from the part's centre. With the centre at the origin, (0,0,1),
      // (1,0,1), (0,1,1) has normal (0,0,1) and gives 1; swapping the last two corners gives -1. A
      // triangle without area gives 0 and fails as well.
      EXPECT_GT(glm::dot(glm::cross(b - a, c - a), (a + b + c) / 3.0f - centre), 0.0f) << "triangle " << k / 3;
    }
    ++meshes;
  }
  // Without this an empty folder would pass, having checked nothing.
  EXPECT_GT(meshes, 20);
}

TEST(SceneryTheme, BrokenThemesSayWhy) {
  const struct {
    const char* text;
    const char* says;
  } cases[] = {
      {"[]", "not a JSON object"},
      {R"({"name": "x"})", "no sky"},
      {R"({"sky": {"zenith": [1, 2]}})", "sky colour"},
      {R"({"sky": {}, "fog": "grey"})", "fog or ambient"},
      {R"({"sky": {"layers": [{"shape": 7}]}})", "shape"},
      {R"({"sky": {}, "props": [{"every": 5}]})", "needs a template"},
      {R"({"sky": {}, "props": [{"template": "a", "near": 9, "far": 3}]})", "near <= far"},
  };
  // The later cases carry an empty sky object, which the parser accepts, so that they get past the
  // "no sky" check to the one they are meant for.
  for (const auto& c : cases) {
    std::string err;
    EXPECT_FALSE(ParseSceneryTheme(c.text, &err)) << c.text;
    EXPECT_NE(err.find(c.says), std::string::npos) << c.text << ": " << err;
  }
}

// The props of a stretch do not depend on how it is cut into chunks, stay inside their rule's
// band, and differ from song to song.
TEST(SceneryTheme, PropsOfAStretchAreTheSameHoweverItIsCut) {
  std::string err;
  auto theme = ParseSceneryTheme(R"({"sky": {}, "props": [
      {"template": "a", "every": 7, "near": 5, "far": 9, "jitter": 3, "chance": 0.6, "scale": [0.5, 2]},
      {"template": "b", "every": 20, "near": 12, "far": 12, "side": "alternate", "face": true},
      {"template": "c", "every": 11, "near": 6, "far": 8, "side": "right"}]})",
                                 &err);
  ASSERT_TRUE(theme) << err;
  // Floats are compared exactly, so a prop's place, size and turn must come out bit for bit the
  // same whichever range asks for it.
  auto key = [](const PropSpot& s) { return std::make_tuple(s.rule, s.distance, s.lateral, s.scale, s.yaw); };
  std::set<std::tuple<int, float, float, float, float>> whole, pieces;
  for (const PropSpot& s : PropsBetween(*theme, -100, 300, 42)) whole.insert(key(s));
  // 37 is no multiple of the spacings 7, 20 and 11, so the cuts fall at shifting points within the
  // slots. The last piece starts at 270 and is clipped to 300.
  for (float from = -100; from < 300; from += 37)
    for (const PropSpot& s : PropsBetween(*theme, from, std::min(300.0f, from + 37), 42)) pieces.insert(key(s));
  EXPECT_EQ(whole, pieces);
  int a = 0, leftB = 0, rightB = 0;
  for (const PropSpot& s : PropsBetween(*theme, -100, 300, 42)) {
    const PropRule& r = theme->props[static_cast<size_t>(s.rule)];
    EXPECT_GE(std::abs(s.lateral), r.near);
    EXPECT_LE(std::abs(s.lateral), r.far);
    EXPECT_GE(s.scale, r.scaleMin);
    EXPECT_LE(s.scale, r.scaleMax);
    if (s.rule == 0) ++a;
    if (s.rule == 1) {
      // Turned to the road: +x towards it on both sides; one side per slot, in turn.
      EXPECT_EQ(s.yaw, s.lateral < 0 ? 0.0f : 180.0f);
      ++(s.lateral < 0 ? leftB : rightB);
    }
    if (s.rule == 2) {
      EXPECT_GT(s.lateral, 0);
    }
  }
  // About 57 slots a side at 60 %.
  EXPECT_GT(a, 50);
  EXPECT_LT(a, 90);
  // 400 / 20 = 20 slots with one prop each, shared evenly by the alternating sides.
  EXPECT_EQ(leftB + rightB, 20);
  EXPECT_EQ(leftB, 10);
  std::set<std::tuple<int, float, float, float, float>> other;
  for (const PropSpot& s : PropsBetween(*theme, -100, 300, 43)) other.insert(key(s));
  EXPECT_NE(whole, other);
}

class SceneryRun : public testsupport::RunTest {
 protected:
  // The override is static and would otherwise carry over into later tests.
  void TearDown() override {
    Scenery::themeOverride.clear();
    RunTest::TearDown();
  }
  // World positions of the props, which are the scenery's grandchildren: its children are the
  // chunks. The order is that of the hierarchy.
  std::vector<Vec3> PropPositions(Scenery* s) {
    std::vector<Vec3> out;
    for (Transform* chunk : s->transform()->children())
      for (Transform* prop : chunk->children()) out.push_back(prop->position());
    return out;
  }
};

// Props stand from behind the vehicle to past the fog's end as it drives, the ones far behind
// are gone, and a replay stands the same props again.
TEST_F(SceneryRun, PropsFollowTheVehicleAndAReplayStandsTheSameOnes) {
  Scenery::themeOverride = "dusk";
  Start(120, EvenNotes(0.5f, 119.5f, 0.8f));
  auto* scenery = FindObjectOfType<Scenery>();
  ASSERT_NE(scenery, nullptr);
  ASSERT_NE(scenery->theme(), nullptr);
  EXPECT_EQ(scenery->theme()->name, "dusk");
  const float start = player->distanceTravelled;
  EXPECT_GT(scenery->PropsBetween(start - 40, start), 5);
  EXPECT_GT(scenery->PropsBetween(start + 150, start + 200), 5);
  // Taken before the tap, while the vehicle still stands at the start, so that the replay can be
  // compared from the same place.
  const std::vector<Vec3> first = PropPositions(scenery);
  const int firstCount = scenery->propsOn();
  Tap();
  RunBot bot(host.pointer(), BotMode::pass);
  host.EveryFrame([&bot] { bot.Step(); });
  // 30 s at 60 frames a second; at the normal 25 units a second that is about 750 units, just over
  // the 700 asked for below. A crash on the way would fall short.
  host.RunFrames(60 * 30);
  const float d = player->distanceTravelled;
  ASSERT_GT(d, start + 700);
  EXPECT_EQ(scenery->PropsBetween(start - 100, start + 200), 0);  // dropped
  EXPECT_GT(scenery->PropsBetween(d - 40, d), 5);
  EXPECT_GT(scenery->PropsBetween(d + 150, d + 200), 5);
  // A few hundred at once, not the whole road's.
  EXPECT_LT(scenery->propsOn(), 3 * firstCount);
  // Replay: the same placement, the same props.
  GameManager::Instance()->ResetGame();
  GameManager::Instance()->GameReady();
  host.RunFrames(2);
  std::vector<Vec3> again = PropPositions(scenery);
  // The sizes must match before the loop indexes both lists; props are paired by position in the
  // list, so a replay must also stand them in the same order.
  ASSERT_EQ(again.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) EXPECT_LT(glm::length(again[i] - first[i]), 1e-3f) << i;
}

}  // namespace
