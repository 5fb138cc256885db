// Frame cost of the real run scene drawn at 540 x 960 on the offscreen driver while the bot
// plays a whole song: game frame + drawing + GPU finished, median and 99th percentile, with the
// draw calls and mesh instances per frame. Leaves a PNG of frame 600 (or --shot-at F) for a look.
//   build/run_look_bench [--shot FILE] [--shot-at F] [--frames N] [--worst K]
//   (N: stop after N frames, default the whole song; K: list the K slowest frames on stderr with
//   what they drew and the crashes so far)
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
#include "game/bot/RunBot.h"
#include "game/flow/GameManager.h"
#include "game/flow/Launch.h"
#include "game/run/PathFollower.h"
#include "game/ui/WindowMgr.h"

using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
  std::string shot = std::string(TILTRUN_BINARY_DIR) + "/run_frame600.png";
  int maxFrames = 60 * 130, shotAt = 600, worst = 0;
  for (int i = 1; i + 1 < argc; ++i) {
    if (!std::strcmp(argv[i], "--shot")) shot = argv[i + 1];
    if (!std::strcmp(argv[i], "--frames")) maxFrames = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--shot-at")) shotAt = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--worst")) worst = std::atoi(argv[i + 1]);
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
  std::vector<double> ms;
  struct Frame {
    double ms;
    int index, drawCalls, instances, particles, crashes;
  };
  std::vector<Frame> frames;
  int maxDraws = 0, maxInstances = 0;
  for (int f = 1; f <= maxFrames && !WindowMgr::Instance().IsOpen("UIWin"); ++f) {
    auto t0 = Clock::now();
    host.RunFrames(1);
    view.renderer().Finish();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    const engine::RenderStats& st = view.stats();
    frames.push_back(
        {ms.back(), f, st.drawCalls, st.instances, st.particles, GameManager::Instance()->_player->countLose});
    maxDraws = std::max(maxDraws, view.stats().drawCalls);
    maxInstances = std::max(maxInstances, view.stats().instances);
    if (f == shotAt && !view.SaveScreenshot(shot, &err)) std::fprintf(stderr, "run_look_bench: %s\n", err.c_str());
  }
  std::sort(ms.begin(), ms.end());
  std::sort(frames.begin(), frames.end(), [](const Frame& a, const Frame& b) { return a.ms > b.ms; });
  for (int i = 0; i < worst && i < static_cast<int>(frames.size()); ++i)
    std::fprintf(stderr, "slow frame %d: %.2f ms, %d draw calls, %d instances, %d particles, %d crashes so far\n",
                 frames[i].index, frames[i].ms, frames[i].drawCalls, frames[i].instances, frames[i].particles,
                 frames[i].crashes);
  auto pct = [&](double p) {
    return ms[std::min(ms.size() - 1, static_cast<size_t>(p * static_cast<double>(ms.size())))];
  };
  std::printf(
      "{\"frames\":%zu,\"frame_median_ms\":%.2f,\"frame_p99_ms\":%.2f,\"frame_max_ms\":%.2f,"
      "\"draw_calls_max\":%d,\"instances_max\":%d,\"crashes\":%d}\n",
      ms.size(), pct(0.5), pct(0.99), ms.back(), maxDraws, maxInstances, GameManager::Instance()->_player->countLose);
  view.Close();
  return 0;
}
