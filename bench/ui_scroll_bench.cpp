// The song list at scale: start-up to the open list, the cost of a frame while a finger scrolls
// and flings it up and down, and the exit, for a song table of N rows (the shipped rows, then
// made-up ones; every third song unlocked with 0 to 3 stars). Three ways of drawing:
//   (default)   540 x 960 on SDL's offscreen driver: game frame + drawing + GPU finished
//   --window    a real window on the display (Xvfb), frames of fixed length one after the other:
//               the time from one frame's start to the next's, presenting included
//   --headless  no drawing: the game frame alone
// Prints one JSON line: start-up (scene load to the first frame with the list open), frame median,
// 99th percentile and maximum, draw calls, the item objects that exist, and the exit (every
// scene dropped). Leaves a PNG mid-scroll (not headless).
//   build/ui_scroll_bench [--songs N] [--frames N] [--window | --headless] [--shot FILE]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchData.h"
#include "engine/core/Application.h"
#include "engine/core/BuildPaths.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/host/HeadlessHost.h"
#include "engine/host/OffscreenView.h"
#include "engine/host/SdlFingerMirror.h"
#include "engine/host/SdlHost.h"
#include "engine/render/Screen.h"
#include "engine/routine/Routine.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/UIMain.h"
#include "game/ui/WindowMgr.h"

using Clock = std::chrono::steady_clock;

namespace {

double MsSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// A finger on the list: cycles of 60 frames, a press, ten moves of `stroke` pixels, the lift
// and the glide; six cycles upwards (towards the end of the list), six back.
class Finger {
 public:
  Finger(engine::ScriptedPointer& p, float x, float low, float high) : p_(p), x_(x), low_(low), high_(high) {}
  void Step(int frame) {
    int step = frame % 60;
    bool up = (frame / 360) % 2 == 0;
    float stroke = (frame / 60) % 2 == 0 ? 12.0f : 36.0f;  // a slow drag, then a fling
    if (step == 0) {
      y_ = up ? low_ : high_;
      p_.Press({x_, y_});
    } else if (step <= 10) {
      y_ += up ? stroke : -stroke;
      p_.MoveTo({x_, y_});
    } else if (step == 11) {
      p_.Release();
    }
  }

 private:
  engine::ScriptedPointer& p_;
  float x_, low_, high_, y_ = 0;
};

struct ListArea {
  float x = 0, low = 0, high = 0;
};

ListArea FindList() {
  UIMain* list = UIMain::Instance();
  auto* lst = list->transform()->Find("song/lst")->gameObject()->GetComponent<engine::RectTransform>();
  engine::Vec2 c[4];
  lst->GetWorldCorners(c);
  return {(c[0].x + c[2].x) * 0.5f, c[0].y + 60, c[2].y - 60};
}

size_t ItemObjects() {
  UIMain* list = UIMain::Instance();
  return list && list->contentTrf ? static_cast<size_t>(list->contentTrf->childCount()) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string shot = std::string(TILTRUN_BINARY_DIR) + "/ui_scroll.png";
  int frames = 1800, songs = 10;
  bool window = false, headless = false;
  for (int i = 1; i < argc; ++i) {
    bool more = i + 1 < argc;
    if (!std::strcmp(argv[i], "--shot") && more) shot = argv[++i];
    else if (!std::strcmp(argv[i], "--frames") && more) frames = std::max(120, std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--songs") && more) songs = std::max(1, std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--window")) window = true;
    else if (!std::strcmp(argv[i], "--headless")) headless = true;
    else {
      std::fprintf(stderr, "usage: ui_scroll_bench [--songs N] [--frames N] [--window | --headless] [--shot FILE]\n");
      return 2;
    }
  }
  if (window && !std::getenv("DISPLAY")) {
    std::fprintf(stderr, "ui_scroll_bench: --window needs a display (xvfb-run -a)\n");
    return 1;
  }
  engine::Application::SetResourcesPath(std::string(TILTRUN_SOURCE_DIR) + "/assets/Resources");
  benchdata::TempDataFolder data("ui-scroll-bench");
  if (!data.ok() || !benchdata::CacheMenuSong(data.path())) return 1;
  if (!benchdata::MakeResourcesWithSongs(data.path() + "/resources", songs) ||
      !benchdata::UnlockEveryThirdSong(data.path(), songs))
    return 1;
  engine::Random::InitState(3);
  engine::SceneManager::SetBuildScenes({"Scenes/Menu", "Scenes/Run"});

  std::vector<double> ms;
  double slowest = -1;
  int slowestAt = -1;  // the finger's frame that took longest (offscreen and headless)
  double startupMs = -1;
  int maxDraws = 0;
  std::string err;
  if (window) {
    auto t0 = Clock::now();
    if (!engine::SceneManager::LoadSceneNow(0)) return 1;
    engine::ScriptedPointer pointer;
    engine::SdlFingerMirror mirror;
    std::unique_ptr<Finger> finger;
    int frame = 0, scrolled = 0;
    Clock::time_point last;
    engine::SdlHostOptions o;
    o.fixedStep = true;
    o.beforeFrame = [&] {
      auto now = Clock::now();
      ++frame;
      if (startupMs < 0) {
        if (WindowMgr::Instance().IsOpen("UIMain")) startupMs = MsSince(t0);
        else if (frame > 300) engine::SdlHost::RequestQuit();
        return;
      }
      // The list fades in for a second; then the finger.
      if (!finger) {
        if (frame < 60) return;
        ListArea a = FindList();
        finger = std::make_unique<Finger>(pointer, a.x, a.low, a.high);
      } else {
        ms.push_back(std::chrono::duration<double, std::milli>(now - last).count());
        maxDraws = std::max(maxDraws, engine::SdlHost::lastFrameStats().drawCalls);
      }
      if (scrolled == frames) {
        engine::SdlHost::RequestQuit();
        return;
      }
      finger->Step(scrolled++);
      mirror.Sync(pointer);
      last = Clock::now();
    };
    if (engine::SdlHost::Run(o) != 0 || startupMs < 0) {
      std::fprintf(stderr, "ui_scroll_bench: the song list did not open in the window\n");
      return 1;
    }
  } else {
    engine::OffscreenView view;
    if (!headless && !view.Open(540, 960, &err)) {
      std::fprintf(stderr, "ui_scroll_bench: %s\n", err.c_str());
      return 1;
    }
    auto t0 = Clock::now();
    if (!engine::SceneManager::LoadSceneNow(0)) return 1;
    engine::HeadlessHost host;
    if (!host.RunUntil([] { return WindowMgr::Instance().IsOpen("UIMain"); }, 120)) {
      std::fprintf(stderr, "ui_scroll_bench: the song list did not open\n");
      return 1;
    }
    startupMs = MsSince(t0);
    host.RunFrames(60);
    if (!headless) view.renderer().Finish();  // what those frames queued is not the finger's first frame's
    ListArea a = FindList();
    Finger finger(host.pointer(), a.x, a.low, a.high);
    for (int f = 0; f < frames; ++f) {
      finger.Step(f);
      auto t1 = Clock::now();
      host.RunFrames(1);
      if (!headless) view.renderer().Finish();
      ms.push_back(MsSince(t1));
      if (ms.back() > slowest) slowest = ms.back(), slowestAt = f;
      if (!headless) maxDraws = std::max(maxDraws, view.stats().drawCalls);
      if (!headless && f == 200 && !view.SaveScreenshot(shot, &err))
        std::fprintf(stderr, "ui_scroll_bench: %s\n", err.c_str());
    }
  }
  size_t items = UIMain::Instance()->songInfos.size(), objects = ItemObjects();
  auto t2 = Clock::now();
  engine::SceneManager::Reset();
  engine::RoutineScheduler::Clear();
  double exitMs = MsSince(t2);

  std::sort(ms.begin(), ms.end());
  auto pct = [&](double p) {
    return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, static_cast<size_t>(p * static_cast<double>(ms.size())))];
  };
  std::printf(
      "{\"mode\":\"%s\",\"songs\":%zu,\"item_objects\":%zu,\"startup_ms\":%.1f,\"frames\":%zu,"
      "\"frame_median_ms\":%.3f,\"frame_p99_ms\":%.3f,\"frame_max_ms\":%.3f,\"draw_calls_max\":%d,"
      "\"exit_ms\":%.1f,\"slowest_frame\":%d}\n",
      window     ? "window"
      : headless ? "headless"
                 : "offscreen",
      items, objects, startupMs, ms.size(), pct(0.5), pct(0.99), ms.empty() ? 0.0 : ms.back(), maxDraws, exitMs,
      slowestAt);
  return 0;
}
