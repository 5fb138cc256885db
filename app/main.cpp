// tiltrun: the game, and its command-line tools.
//   tiltrun [--headless] [--data-dir DIR] [--resources DIR] [--frames N] [--seed N]
//           [--platform NAME]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/host/HeadlessHost.h"
#include "engine/io/FileUtil.h"
#include "engine/io/Prefs.h"
#include "game/core/GameStateCtrl.h"
#include "game/ui/WindowMgr.h"

namespace {

struct Options {
  bool headless = false;
  long frames = -1;
  bool seeded = false;
  unsigned long long seed = 0;
};

void Usage() {
  std::fprintf(stderr,
               "usage: tiltrun [--headless] [--data-dir DIR] [--resources DIR] [--frames N] [--seed N]\n"
               "               [--platform NAME]\n");
}

bool ParseLong(const char* s, long* out) {
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  if (!s[0] || *end) return false;
  *out = v;
  return true;
}

int RunGame(const Options& opt) {
  std::string err;
  if (!engine::EnsureDirectory(engine::Application::persistentDataPath(), &err)) {
    engine::Log::Error(err);
    return 1;
  }
  if (opt.seeded) engine::Random::InitState(opt.seed);
  engine::SceneManager::SetBuildScenes({"Scenes/Menu", "Scenes/Run"});
  if (!engine::SceneManager::LoadSceneNow(0)) return 1;
  engine::HeadlessHost host;
  long frames = opt.frames >= 0 ? opt.frames : 600;
  host.RunFrames(frames);
  engine::Prefs::Save();
  std::string open;
  for (auto& name : WindowMgr::Instance().openList) open += (open.empty() ? "" : ",") + name;
  std::printf("tiltrun: %ld frames, phase %d, open windows: %s\n", frames,
              static_cast<int>(GameStateCtrl::Instance()->gamePhase), open.empty() ? "none" : open.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* flag) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "tiltrun: %s needs a value\n", flag);
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--headless") opt.headless = true;
    else if (a == "--data-dir") engine::Application::SetPersistentDataPath(value("--data-dir"));
    else if (a == "--resources") engine::Application::SetResourcesPath(value("--resources"));
    else if (a == "--platform") engine::Application::SetPlatform(value("--platform"));
    else if (a == "--frames") {
      if (!ParseLong(value("--frames"), &opt.frames) || opt.frames < 0) {
        std::fprintf(stderr, "tiltrun: --frames needs a whole number\n");
        return 2;
      }
    } else if (a == "--seed") {
      long s = 0;
      if (!ParseLong(value("--seed"), &s)) {
        std::fprintf(stderr, "tiltrun: --seed needs a whole number\n");
        return 2;
      }
      opt.seeded = true;
      opt.seed = static_cast<unsigned long long>(s);
    } else if (a == "--help" || a == "-h") {
      Usage();
      return 0;
    } else {
      std::fprintf(stderr, "tiltrun: unknown option %s\n", a.c_str());
      Usage();
      return 2;
    }
  }
  return RunGame(opt);
}
