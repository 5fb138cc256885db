// Frame time of a run-like scene at 540 x 960 on the offscreen driver: a curved road of
// thousands of box pieces, obstacles in four colours, coins, fog, one light, a HUD bar, the
// camera following along the road. Reports the median and 99th percentile of the frame time
// (scene and UI drawn, GPU finished) and the draw calls per frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/host/OffscreenView.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

using namespace engine;

namespace {

// Builds a road scene by hand through the engine's component interface, then times how long it
// takes to draw. RoadPoint gives the curve that the road pieces, obstacles, coins and camera all
// use, which keeps them lined up, and Piece turns one mesh and one shared material into a placed
// object. BM_RunSceneFrame clears the scene, opens the view, adds the objects and then, for each
// frame, moves the camera and HUD before the clock starts. The samples are sorted once the loop
// ends, to read the percentiles.
std::shared_ptr<Material> Mat(Color c) {
  auto m = std::make_shared<Material>();
  m->color = c;
  return m;
}

// The parameter d is the z coordinate, not the length along the curve. One full bend takes 2 * pi
// / 0.004, about 1571 units, so 7000 pieces at 0.5 apart (3500 units) cover a little over two
// bends.
Vec3 RoadPoint(float d) { return {std::sin(d * 0.004f) * 60.0f, 0, d}; }

// Expects yaw in degrees, so callers convert from radians first.
void Piece(const std::shared_ptr<Mesh>& mesh, const std::shared_ptr<Material>& mat, Vec3 pos, float yaw, Vec3 scale) {
  GameObject* go = GameObject::Create("Piece");
  go->AddComponent<MeshFilter>()->SetMesh(mesh);
  go->AddComponent<MeshRenderer>()->SetMaterial(mat);
  go->transform()->SetPosition(pos);
  go->transform()->SetEulerAngles({0, yaw, 0});
  go->transform()->SetLocalScale(scale);
}

void BM_RunSceneFrame(benchmark::State& state) {
  const int pieces = static_cast<int>(state.range(0));
  SceneManager::Reset();
  OffscreenView view;
  std::string err;
  // Opening comes before any object is created, so a failure here leaves no half-built scene and
  // is reported as a skipped benchmark.
  if (!view.Open(540, 960, &err)) {
    state.SkipWithError(err.c_str());
    return;
  }
  RenderSettings::fog = true;
  RenderSettings::fogColor = {0.55f, 0.45f, 0.6f, 1};
  RenderSettings::fogStartDistance = 20;
  RenderSettings::fogEndDistance = 160;
  GameObject* camObj = GameObject::Create("Main Camera");
  camObj->tag = "MainCamera";
  auto* cam = camObj->AddComponent<Camera>();
  // Matching the clear colour to the fog lets the distant road fade into the background instead of
  // ending in a visible edge.
  cam->backgroundColor = RenderSettings::fogColor;
  cam->farClipPlane = 400;
  GameObject* sun = GameObject::Create("Sun");
  sun->AddComponent<Light>();
  sun->transform()->SetEulerAngles({50, -30, 0});

  auto cube = Mesh::Builtin("Cube");
  auto road = Mesh::Builtin("Road");
  auto asphalt = Mat({0.25f, 0.25f, 0.3f, 1});
  Color obstacleColours[4] = {
      {0.9f, 0.2f, 0.2f, 1}, {0.2f, 0.6f, 0.95f, 1}, {0.95f, 0.75f, 0.1f, 1}, {0.4f, 0.85f, 0.3f, 1}};
  // One material per colour, made once here and picked by index below, rather than a new one for
  // each obstacle.
  std::vector<std::shared_ptr<Material>> obstacleMats;
  for (auto& c : obstacleColours) obstacleMats.push_back(Mat(c));
  auto coin = Mat({1, 0.85f, 0.2f, 1});
  for (int i = 0; i < pieces; ++i) {
    float d = i * 0.5f;
    Vec3 a = RoadPoint(d), b = RoadPoint(d + 0.5f);
    // Turns the piece towards the next point; atan2 takes x first because zero yaw faces along z.
    // At d = 0 the step is about 0.12 in x and 0.5 in z, giving roughly 13.5 degrees.
    float yaw = std::atan2(b.x - a.x, b.z - a.z) * kRad2Deg;
    Piece(road, asphalt, a, yaw, {6, 1, 0.52f});
  }
  // Twenty pieces cover 10 units, the obstacle spacing used below, so obstacles run the length of
  // the road: 350 of them for 7000 pieces.
  int obstacles = pieces / 20;
  for (int i = 0; i < obstacles; ++i) {
    float d = i * 10.0f + 15;
    Vec3 p = RoadPoint(d);
    // The lane offset cycles through -1.5, 0 and 1.5 while the colour cycles through four, so a
    // pairing repeats only after 12 obstacles.
    Piece(cube, obstacleMats[static_cast<size_t>(i % 4)], p + Vec3((i % 3 - 1) * 1.5f, 0.75f, 0), 0,
          {1.2f, 1.5f, 1.2f});
    Piece(Mesh::Builtin("Cylinder"), coin, p + Vec3(0, 1, 5), 90, {0.6f, 0.1f, 0.6f});
  }
  // A HUD: a progress bar and a score label.
  GameObject* canvas = GameObject::Create("HUD");
  canvas->AddComponent<RectTransform>();
  canvas->AddComponent<Canvas>();
  GameObject* bar = GameObject::Create("Bar");
  bar->transform()->SetParent(canvas->transform(), false);
  auto* brt = bar->AddComponent<RectTransform>();
  brt->sizeDelta = {800, 40};
  brt->SetAnchoredPosition({0, 850});
  auto* img = bar->AddComponent<Image>();
  img->type = ImageType::Filled;
  img->fillMethod = FillMethod::Horizontal;
  GameObject* label = GameObject::Create("Score");
  label->transform()->SetParent(canvas->transform(), false);
  auto* lrt = label->AddComponent<RectTransform>();
  lrt->sizeDelta = {600, 100};
  lrt->SetAnchoredPosition({0, 750});
  auto* text = label->AddComponent<Text>();
  text->fontSize = 60;
  text->alignment = TextAnchor::MiddleCenter;

  std::vector<double> ms;
  int drawCalls = 0, instances = 0;
  float d = 10;
  for (auto _ : state) {
    // Wraps 50 units before the road's end, so there is still road ahead of the camera. With 7000
    // pieces that is at 3450. The piece count must stay above 100 to keep the modulus positive.
    d = std::fmod(d + 0.42f, pieces * 0.5f - 50);
    Vec3 at = RoadPoint(d), ahead = RoadPoint(d + 10);
    // The position has to be set before LookAt, which works out the rotation from where the camera
    // stands.
    camObj->transform()->SetPosition(at + Vec3(0, 4, -7));
    camObj->transform()->LookAt(ahead);
    img->fillAmount = d / (pieces * 0.5f);
    text->text = std::to_string(static_cast<int>(d));
    auto t0 = std::chrono::steady_clock::now();
    view.RenderNow();
    // Drawing commands are only queued for the GPU; without this wait the sample would leave out
    // its work.
    view.renderer().Finish();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    // Overwritten each frame, so the counters report the last frame and not an average.
    drawCalls = view.stats().drawCalls;
    instances = view.stats().instances;
  }
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) {
    state.counters["median_ms"] = ms[ms.size() / 2];
    // With 600 samples this reads index 594; the min keeps the index inside the vector for small
    // counts.
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, static_cast<size_t>(ms.size() * 0.99))];
  }
  state.counters["draw_calls"] = drawCalls;
  state.counters["instances_drawn"] = instances;
  state.counters["objects"] = pieces + 2 * obstacles;
  view.Close();
  SceneManager::Reset();
}

}  // namespace

// A fixed iteration count makes each run follow the same camera path and gives the percentiles the
// same number of samples.
BENCHMARK(BM_RunSceneFrame)->Arg(7000)->Unit(benchmark::kMillisecond)->Iterations(600);

BENCHMARK_MAIN();
