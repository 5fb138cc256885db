// Frame cost of the song list while a finger scrolls it up and down, with every item and the
// dancing menu character, drawn at 540 x 960 on the offscreen driver: game frame + drawing + GPU
// finished, median and 99th percentile, with the draw calls per frame. Leaves a PNG mid-scroll.
//   build/ui_scroll_bench [--frames N] [--shot FILE]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchData.h"
#include "engine/core/Application.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/host/HeadlessHost.h"
#include "engine/host/OffscreenView.h"
#include "engine/ui/RectTransform.h"
#include "game/flow/Launch.h"
#include "game/ui/UIMain.h"
#include "game/ui/WindowMgr.h"

using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
  std::string shot = std::string(TILTRUN_BINARY_DIR) + "/ui_scroll.png";
  int frames = 1800;
  for (int i = 1; i + 1 < argc; ++i) {
    if (!std::strcmp(argv[i], "--shot")) shot = argv[i + 1];
    if (!std::strcmp(argv[i], "--frames")) frames = std::max(120, std::atoi(argv[i + 1]));
  }
  engine::Application::SetResourcesPath(std::string(TILTRUN_SOURCE_DIR) + "/assets/Resources");
  benchdata::TempDataFolder data("ui-scroll-bench");
  if (!data.ok() || !benchdata::CacheMenuSong(data.path())) return 1;
  engine::Random::InitState(3);
  engine::SceneManager::SetBuildScenes({"Scenes/Menu", "Scenes/Run"});
  if (!engine::SceneManager::LoadSceneNow(0)) return 1;
  engine::OffscreenView view;
  std::string err;
  if (!view.Open(540, 960, &err)) {
    std::fprintf(stderr, "ui_scroll_bench: %s\n", err.c_str());
    return 1;
  }
  engine::HeadlessHost host;
  if (!host.RunUntil([] { return WindowMgr::Instance().IsOpen("UIMain"); }, 120)) {
    std::fprintf(stderr, "ui_scroll_bench: the song list did not open\n");
    return 1;
  }
  host.RunFrames(60);
  UIMain* list = UIMain::Instance();
  auto* lst = list->transform()->Find("song/lst")->gameObject()->GetComponent<engine::RectTransform>();
  engine::Vec2 c[4];
  lst->GetWorldCorners(c);
  const float x = 270, low = c[0].y + 60, high = c[2].y - 60;

  // A finger: drag 12 px a frame across the list, lift, let the list glide for half a second,
  // then the other way.
  std::vector<double> ms;
  int maxDraws = 0, maxBatches = 0;
  bool up = true;
  int phase = 0;
  float y = low;
  for (int f = 0; f < frames; ++f) {
    int step = phase % 70;
    if (step == 0) {
      y = up ? low : high;
      host.pointer().Press({x, y});
    } else if (step < 30) {
      y += up ? 12.0f : -12.0f;
      host.pointer().MoveTo({x, y});
    } else if (step == 30) {
      host.pointer().Release();
    } else if (step == 69) {
      up = !up;
    }
    ++phase;
    auto t0 = Clock::now();
    host.RunFrames(1);
    view.renderer().Finish();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    maxDraws = std::max(maxDraws, view.stats().drawCalls);
    maxBatches = std::max(maxBatches, view.stats().batches);
    if (f == 200 && !view.SaveScreenshot(shot, &err)) std::fprintf(stderr, "ui_scroll_bench: %s\n", err.c_str());
  }
  std::sort(ms.begin(), ms.end());
  auto pct = [&](double p) {
    return ms[std::min(ms.size() - 1, static_cast<size_t>(p * static_cast<double>(ms.size())))];
  };
  std::printf(
      "{\"frames\":%zu,\"items\":%zu,\"frame_median_ms\":%.2f,\"frame_p99_ms\":%.2f,\"frame_max_ms\":%.2f,"
      "\"draw_calls_max\":%d,\"mesh_batches_max\":%d}\n",
      ms.size(), list->songInfos.size(), pct(0.5), pct(0.99), ms.back(), maxDraws, maxBatches);
  view.Close();
  return 0;
}
