// Frame cost of the real run scene drawn at 540 x 960 on the offscreen driver while the bot
// plays a whole song: game frame + drawing + GPU finished, median and 99th percentile, with the
// draw calls, mesh instances and triangles per frame. The scenery (props, sky, edge strips, the
// theme's ground) is shown and hidden in turns of `--block` frames (default 120), so the frames
// with it and without it are measured in the same run, on the same stretches of road and the
// same machine load; the first frame of each turn (the switch itself) is not counted. Leaves a
// PNG of frame 600 (or --shot-at F) for a look.
//   build/run_look_bench [--shot FILE] [--shot-at F] [--frames N] [--worst K] [--theme NAME]
//                        [--block B]
//   (N: stop after N frames, default the whole song; K: list the K slowest frames on stderr with
//   what they drew and the crashes so far; NAME: the theme, default the song's)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchData.h"
#include "engine/core/Application.h"
#include "engine/core/BuildPaths.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/host/HeadlessHost.h"
#include "engine/host/OffscreenView.h"
#include "game/bot/RunBot.h"
#include "game/flow/GameManager.h"
#include "game/flow/Launch.h"
#include "game/run/PathFollower.h"
#include "game/run/Scenery.h"
#include "game/ui/WindowMgr.h"

using Clock = std::chrono::steady_clock;

namespace {

struct Frame {
  double ms;
  int index, drawCalls, instances, particles, crashes;
  long long triangles;
};

void Report(const char* name, std::vector<Frame> frames, bool last) {
  if (frames.empty()) return;
  std::vector<double> ms;
  int maxDraws = 0, maxInstances = 0;
  long long maxTriangles = 0;
  double draws = 0, triangles = 0;
  for (const Frame& f : frames) {
    ms.push_back(f.ms);
    maxDraws = std::max(maxDraws, f.drawCalls);
    maxInstances = std::max(maxInstances, f.instances);
    maxTriangles = std::max(maxTriangles, f.triangles);
    draws += f.drawCalls;
    triangles += static_cast<double>(f.triangles);
  }
  std::sort(ms.begin(), ms.end());
  auto pct = [&](double p) {
    return ms[std::min(ms.size() - 1, static_cast<size_t>(p * static_cast<double>(ms.size())))];
  };
  const double n = static_cast<double>(frames.size());
  std::printf(
      "\"%s\":{\"frames\":%zu,\"frame_median_ms\":%.2f,\"frame_p99_ms\":%.2f,\"frame_max_ms\":%.2f,"
      "\"draw_calls_mean\":%.1f,\"draw_calls_max\":%d,\"triangles_mean\":%.0f,\"triangles_max\":%lld,"
      "\"instances_max\":%d}%s",
      name, frames.size(), pct(0.5), pct(0.99), ms.back(), draws / n, maxDraws, triangles / n, maxTriangles,
      maxInstances, last ? "" : ",");
}

}  // namespace

int main(int argc, char** argv) {
  std::string shot = std::string(TILTRUN_BINARY_DIR) + "/run_frame600.png";
  int maxFrames = 60 * 130, shotAt = 600, worst = 0, block = 120;
  for (int i = 1; i + 1 < argc; ++i) {
    if (!std::strcmp(argv[i], "--shot")) shot = argv[i + 1];
    if (!std::strcmp(argv[i], "--frames")) maxFrames = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--shot-at")) shotAt = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--worst")) worst = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--theme")) Scenery::themeOverride = argv[i + 1];
    if (!std::strcmp(argv[i], "--block")) block = std::max(2, std::atoi(argv[i + 1]));
  }
  engine::Application::SetResourcesPath(std::string(TILTRUN_SOURCE_DIR) + "/assets/Resources");
  benchdata::TempDataFolder data("run-look-bench");
  if (!data.ok() || !benchdata::CacheMenuSong(data.path())) return 1;
  engine::Random::InitState(5);
  engine::SceneManager::SetBuildScenes({"Scenes/Menu", "Scenes/Run"});
  if (!engine::SceneManager::LoadSceneNow(0)) return 1;
  engine::HeadlessHost host;
  host.RunUntil([] { return Launch::HasInstance() && Launch::Instance()->init; }, 60);
  const float length = 120.0f;
  auto notes = std::make_shared<NoteList>();
  for (float t = 0.5f; t < length - 0.5f; t += 0.8f) notes->push_back(NoteData{.timeAppear = t});
  StartRun(length, notes);
  host.RunUntil(
      [] {
        return GameManager::HasInstance() && GameManager::Instance()->_player &&
               GameManager::Instance()->_player->_times.size() == 5;
      },
      10);

  engine::OffscreenView view;
  std::string err;
  if (!view.Open(540, 960, &err)) {
    std::fprintf(stderr, "run_look_bench: %s\n", err.c_str());
    return 1;
  }
  RunBot bot(host.pointer(), BotMode::pass);
  host.EveryFrame([&bot] { bot.Step(); });
  Scenery* scenery = engine::FindObjectOfType<Scenery>();
  std::vector<Frame> with, without, all;
  for (int f = 1; f <= maxFrames && !WindowMgr::Instance().IsOpen("UIWin"); ++f) {
    const bool show = ((f - 1) / block) % 2 == 0;
    const bool switched = scenery && scenery->shown() != show;
    if (scenery) scenery->Show(show);
    auto t0 = Clock::now();
    host.RunFrames(1);
    view.renderer().Finish();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    const engine::RenderStats& st = view.stats();
    Frame fr{ms,          f, st.drawCalls, st.instances, st.particles, GameManager::Instance()->_player->countLose,
             st.triangles};
    all.push_back(fr);
    if (!switched && f > 1) (show ? with : without).push_back(fr);
    if (f == shotAt && !view.SaveScreenshot(shot, &err)) std::fprintf(stderr, "run_look_bench: %s\n", err.c_str());
  }
  std::sort(all.begin(), all.end(), [](const Frame& a, const Frame& b) { return a.ms > b.ms; });
  for (int i = 0; i < worst && i < static_cast<int>(all.size()); ++i)
    std::fprintf(
        stderr,
        "slow frame %d: %.2f ms, %d draw calls, %lld triangles, %d instances, %d particles, %d crashes so far\n",
        all[i].index, all[i].ms, all[i].drawCalls, all[i].triangles, all[i].instances, all[i].particles,
        all[i].crashes);
  std::printf("{\"theme\":\"%s\",\"first_frame_ms\":%.1f,\"crashes\":%d,",
              scenery && scenery->theme() ? scenery->theme()->name.c_str() : "none",
              all.empty() ? 0.0 : std::find_if(all.begin(), all.end(), [](const Frame& x) { return x.index == 1; })->ms,
              GameManager::Instance()->_player->countLose);
  Report("with_scenery", with, false);
  Report("without_scenery", without, true);
  std::printf("}\n");
  view.Close();
  return 0;
}
