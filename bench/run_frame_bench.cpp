// Headless frame cost of the run scene (behaviours, physics, tweens, culling) with the bot
// playing, and obstacle placement time per 1000 notes.
//   build/run_frame_bench [--seconds S] [--gap G]
// The default is a 5-minute song with a note every 0.8 s (the closest the thinning keeps), which
// starts on the road's run-up and crosses the whole road.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/BenchData.h"
#include "engine/core/Application.h"
#include "engine/core/BuildPaths.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/host/HeadlessHost.h"
#include "game/bot/RunBot.h"
#include "game/flow/GameManager.h"
#include "game/flow/GameStateCtrl.h"
#include "game/flow/Launch.h"
#include "game/run/PathFollower.h"
#include "game/songs/TimeCtrl.h"
#include "game/ui/WindowMgr.h"

using Clock = std::chrono::steady_clock;

// Builds a synthetic song with evenly spaced notes, starts a run on it and measures two costs in
// order: placing the obstacles, then simulating each frame while the bot plays. Both work on the
// same player object, so the scene must be fully up before either timer starts. The result goes to
// stdout as one JSON line.
int main(int argc, char** argv) {
  float length = 300.0f;
  float gap = 0.8f;
  // Stopping at i + 1 < argc guarantees that a flag has a value to read; a flag given last is
  // ignored.
  for (int i = 1; i + 1 < argc; ++i) {
    if (!std::strcmp(argv[i], "--seconds")) length = static_cast<float>(std::atof(argv[i + 1]));
    if (!std::strcmp(argv[i], "--gap")) gap = static_cast<float>(std::atof(argv[i + 1]));
  }
  engine::Application::SetResourcesPath(std::string(TILTRUN_SOURCE_DIR) + "/assets/Resources");
  benchdata::TempDataFolder data("run-frame-bench");
  if (!data.ok() || !benchdata::CacheMenuSong(data.path())) return 1;
  // A fixed seed starts the engine's random sequence at the same point in each process, which
  // keeps runs comparable.
  engine::Random::InitState(5);
  engine::SceneManager::SetBuildScenes({"Scenes/Menu", "Scenes/Run"});
  if (!engine::SceneManager::LoadSceneNow(0)) return 1;
  engine::HeadlessHost host;
  host.RunUntil([] { return Launch::HasInstance() && Launch::Instance()->init; }, 60);

  auto notes = std::make_shared<NoteList>();
  // With the defaults, notes run from 0.5 s to just under 299.5 s in 0.8 s steps, about 374 in
  // total.
  for (float t = 0.5f; t < length - 0.5f; t += gap) {
    NoteData n;
    n.timeAppear = t;
    notes->push_back(n);
  }
  const int count = static_cast<int>(notes->size());
  StartRun(length, notes);
  host.RunUntil(
      [] {
        return GameManager::HasInstance() && GameManager::Instance()->_player &&
               GameManager::Instance()->_player->_times.size() == 5;
      },
      10);
  PathFollower* player = GameManager::Instance()->_player.get();

  // Placement: the same placement again, timed.
  const int reps = 20;
  auto p0 = Clock::now();
  // Each repetition clears the obstacles before placing them again, so placeMs averages removal
  // plus placement.
  for (int r = 0; r < reps; ++r) {
    player->RemoveObs();
    player->CheckPointStart(length);
    host.RunFrames(0);
  }
  double placeMs = std::chrono::duration<double, std::milli>(Clock::now() - p0).count() / reps;
  size_t placed = player->_listObs.size();
  host.RunFrames(1);  // deferred destroys of the earlier placements

  RunBot bot(host.pointer(), BotMode::pass);
  // The hook holds a reference to bot, so bot must outlive the frames run below. Registering it
  // here keeps it out of the placement timing.
  host.EveryFrame([&bot] { bot.Step(); });
  std::vector<double> us;
  us.reserve(static_cast<size_t>(60 * (length + 10)));
  // The cap is 60 frames per song second plus 10 s of slack, 18600 by default; opening UIWin ends
  // the loop sooner.
  for (int f = 0; f < static_cast<int>(60 * (length + 10)) && !WindowMgr::Instance().IsOpen("UIWin"); ++f) {
    auto t0 = Clock::now();
    host.RunFrames(1);
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  std::sort(us.begin(), us.end());
  // Needs us sorted and non-empty. For 1000 samples, 0.99 picks index 990; the min keeps p = 1 in
  // range.
  auto pct = [&](double p) {
    return us[std::min(us.size() - 1, static_cast<size_t>(p * static_cast<double>(us.size())))];
  };
  std::printf(
      "{\"song_seconds\":%.1f,\"notes\":%d,\"frames\":%zu,\"obstacles\":%zu,\"frame_median_us\":%.1f,\"frame_p99_us\":%"
      ".1f,\"frame_max_us\":%.1f,"
      "\"placement_ms_per_1000_notes\":%.3f,\"crashes\":%d,\"finished\":%s}\n",
      static_cast<double>(length), count, us.size(), placed, pct(0.5), pct(0.99), us.back(),
      placeMs * 1000.0 / static_cast<double>(count), player->countLose, player->isFinish ? "true" : "false");
  return 0;
}
