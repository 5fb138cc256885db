/*
 * Turns the command line into Options and supplies the steps a command then takes in order:
 * ParseOptions, BootGame, RunFrames, StoreBeforeExit and ShutdownGame. Parsing fills the Options
 * struct, but the folders, the platform and the catalog URL go straight into engine and song
 * state, so it has to finish before BootGame reads the data path. RunFrames then drives the
 * caller's callbacks through either a window host or a headless one. A negative frame count means
 * that no --frames was given, and the headless side then uses the caller's default.
 */
#include "app/Options.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "app/ServiceHooks.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/host/HeadlessHost.h"
#include "engine/host/OffscreenView.h"
#include "engine/host/SdlHost.h"
#include "engine/io/FileUtil.h"
#include "engine/io/Prefs.h"
#include "engine/resources/Resources.h"
#include "engine/routine/Routine.h"
#include "game/data/DataMgr.h"
#include "game/songs/CatalogUrl.h"
#include "game/songs/MySongs.h"
#include "game/ui/LangProxy.h"
#include "game/ui/TimingOverlay.h"

void PrintUsage() {
  std::fprintf(
      stderr,
      "usage: tiltrun [--headless] [--data-dir DIR] [--music-dir DIR] [--resources DIR] [--frames N] [--seed N]\n"
      "               [--platform android|ios|windows|mac] [--screenshot FILE] [--autoplay[=MODE]]\n"
      "               [--catalog-url URL] [--show-timing] [--lang en|zh] [--window WxH] [--verbose]\n"
      "       tiltrun --autoplay=session [--runs N] [--revive accept|decline|mixed] [--offscreen] [options above]\n"
      "       tiltrun play (--mp3 FILE --mid FILE | --song N) [options above]\n"
      "       tiltrun notes FILE.mid [--tab NAME] [--all-notes] [--thinned] [--json]\n"
      "       tiltrun probe FILE.mp3...\n"
      "MODE: pass (default), crash-once, crash-twice with play; session from the song list\n");
}

namespace {
// A year of frames at 60 a second (and within a 32-bit long): more is a slip of the keyboard.
constexpr long kMostFrames = 60L * 60 * 60 * 24 * 365;

// A whole number in [lo, hi]; anything else (a number beyond the long range included) is refused
// rather than cut to something the player did not ask for.
bool ParseLong(const char* s, long* out, long lo = LONG_MIN, long hi = LONG_MAX) {
  char* end = nullptr;
  // strtol sets errno only on failure, so an old ERANGE left by another call would refuse a good
  // number.
  errno = 0;
  long v = std::strtol(s, &end, 10);
  // For an empty string `end` also points at the terminator, so s[0] has to be tested by itself.
  // "12x" stops at the 'x' and is refused; `*out` keeps its old value on every refusal.
  if (!s[0] || *end || errno == ERANGE || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// A seed is any 64-bit unsigned number.
bool ParseSeed(const char* s, unsigned long long* out) {
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(s, &end, 10);
  // strtoull accepts a minus sign and wraps: "-1" would come back as 18446744073709551615 without
  // ERANGE. A sign in front is therefore refused before the value is used.
  if (!s[0] || s[0] == '-' || s[0] == '+' || *end || errno == ERANGE) return false;
  *out = v;
  return true;
}
}  // namespace

// Arguments are read left to right, so the later of two equal options wins, and settings already
// applied stay applied when a later argument fails. `allowSongFiles` is true for the play command:
// it admits --song, --mp3 and --mid, while --offscreen, --runs, --revive and the session mode are
// then refused as unknown.
bool ParseOptions(int argc, char** argv, int first, Options* opt, bool allowSongFiles) {
  // Read before the arguments, so --catalog-url replaces it. An empty variable counts as unset; a
  // bad one ends the parse even when the command line names another URL.
  if (const char* env = std::getenv("TILTRUN_CATALOG_URL"); env && *env) {
    std::string why;
    if (!SetCatalogUrl(env, &why)) {
      std::fprintf(stderr, "tiltrun: TILTRUN_CATALOG_URL: %s\n", why.c_str());
      return false;
    }
  }
  for (int i = first; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* flag, std::string* out) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "tiltrun: %s needs a value\n", flag);
        return false;
      }
      *out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      opt->headless = true;
    } else if (a == "--verbose") {
      opt->verbose = true;
    } else if (a == "--show-timing") {
      opt->showTiming = true;
    } else if (a == "--data-dir") {
      if (!value("--data-dir", &v)) return false;
      engine::Application::SetPersistentDataPath(v);
    } else if (a == "--music-dir") {
      if (!value("--music-dir", &v)) return false;
      MySongs::Instance().SetDir(v);
    } else if (a == "--resources") {
      if (!value("--resources", &v)) return false;
      engine::Application::SetResourcesPath(v);
    } else if (a == "--platform") {
      if (!value("--platform", &v)) return false;
      if (v != "android" && v != "ios" && v != "windows" && v != "mac") {
        std::fprintf(stderr, "tiltrun: --platform is android, ios, windows or mac, not %s\n", v.c_str());
        return false;
      }
      engine::Application::SetPlatform(v);
    } else if (a == "--lang") {
      SystemLanguage parsed;
      // `parsed` only checks the word. BootGame parses opt->lang again and stores it once all
      // options, --data-dir among them, have been read.
      if (!value("--lang", &opt->lang) || !LangProxy::ParseLanguage(opt->lang, &parsed)) {
        std::fprintf(stderr, "tiltrun: --lang needs en or zh\n");
        return false;
      }
    } else if (a == "--catalog-url") {
      std::string why;
      if (!value("--catalog-url", &v)) return false;
      if (!SetCatalogUrl(v, &why)) {
        std::fprintf(stderr, "tiltrun: --catalog-url: %s\n", why.c_str());
        return false;
      }
    } else if (a == "--window") {
      long w = 0, h = 0;
      if (!value("--window", &v)) return false;
      const size_t at = v.find('x');
      // "540x960" splits at 3 into 540 and 960; "540x960x2" leaves "960x2", which ParseLong
      // refuses. The npos test must come first because at + 1 would wrap to 0. The 160 to 8192
      // range also makes the casts to int below lossless.
      if (at == std::string::npos || !ParseLong(v.substr(0, at).c_str(), &w) ||
          !ParseLong(v.substr(at + 1).c_str(), &h) || w < 160 || h < 160 || w > 8192 || h > 8192) {
        std::fprintf(stderr, "tiltrun: --window wants WIDTHxHEIGHT in pixels, 160 to 8192 each, not %s\n", v.c_str());
        return false;
      }
      opt->windowWidth = static_cast<int>(w);
      opt->windowHeight = static_cast<int>(h);
    } else if (a == "--screenshot") {
      if (!value("--screenshot", &opt->screenshot)) return false;
    } else if (a == "--frames") {
      if (!value("--frames", &v) || !ParseLong(v.c_str(), &opt->frames, 0, kMostFrames)) {
        std::fprintf(stderr, "tiltrun: --frames needs a whole number from 0 to %ld\n", kMostFrames);
        return false;
      }
    } else if (a == "--seed") {
      if (!value("--seed", &v) || !ParseSeed(v.c_str(), &opt->seed)) {
        std::fprintf(stderr, "tiltrun: --seed needs a whole number from 0 to 18446744073709551615\n");
        return false;
      }
      // A flag of its own, since 0 is a valid seed and cannot stand for "none given".
      opt->seeded = true;
    } else if (a == "--autoplay" || a.rfind("--autoplay=", 0) == 0) {
      opt->autoplaySet = true;
      // 11 is the length of "--autoplay=", so "--autoplay=crash-once" yields "crash-once". Nothing
      // after the equals sign yields an empty mode, which is refused below.
      opt->autoplay = a == "--autoplay" ? "pass" : a.substr(11);
      bool session = !allowSongFiles && opt->autoplay == "session";
      if (!session && opt->autoplay != "pass" && opt->autoplay != "crash-once" && opt->autoplay != "crash-twice") {
        std::fprintf(stderr, "tiltrun: unknown autoplay mode %s\n", opt->autoplay.c_str());
        return false;
      }
    } else if (!allowSongFiles && a == "--offscreen") {
      opt->offscreen = true;
    } else if (!allowSongFiles && a == "--runs") {
      long n = 0;
      if (!value("--runs", &v) || !ParseLong(v.c_str(), &n) || n < 1 || n > 100000) {
        std::fprintf(stderr, "tiltrun: --runs needs a number of runs from 1\n");
        return false;
      }
      opt->runs = static_cast<int>(n);
    } else if (!allowSongFiles && a == "--revive") {
      if (!value("--revive", &opt->revive)) return false;
      if (opt->revive != "accept" && opt->revive != "decline" && opt->revive != "mixed") {
        std::fprintf(stderr, "tiltrun: --revive is accept, decline or mixed\n");
        return false;
      }
    } else if (allowSongFiles && a == "--song") {
      // The lower bound keeps -1 free to mean "no song given"; the upper one fits the cast to int
      // in RunPlayCommand.
      if (!value("--song", &v) || !ParseLong(v.c_str(), &opt->song, 0, INT_MAX)) {
        std::fprintf(stderr, "tiltrun: --song needs a song number\n");
        return false;
      }
    } else if (allowSongFiles && (a == "--mp3" || a == "--mid")) {
      if (!value(a.c_str(), a == "--mp3" ? &opt->mp3 : &opt->mid)) return false;
    } else if (a == "--help" || a == "-h") {
      PrintUsage();
      std::exit(0);
    } else {
      std::fprintf(stderr, "tiltrun: unknown option %s\n", a.c_str());
      PrintUsage();
      return false;
    }
  }
  // The console shows what needs a person's attention; every line still reaches the log's sinks.
  engine::Log::SetEchoLevel(opt->verbose ? engine::LogLevel::Info : engine::LogLevel::Warning);
  return true;
}

bool HaveDisplay() {
  if constexpr (engine::platform::kWeb) return true;  // the page's canvas
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

bool BootGame(const Options& opt) {
  std::string err;
  if (engine::Application::persistentDataPath().empty()) {
    engine::Log::Error(
        "no data folder: neither XDG_DATA_HOME nor HOME names one and the account has no home; give --data-dir DIR");
    return false;
  }
  if (!engine::EnsureDirectory(engine::Application::persistentDataPath(), &err)) {
    engine::Log::Error(err);
    return false;
  }
  // Seeded before the first scene loads, so random numbers drawn while it loads already follow the
  // seed.
  if (opt.seeded) engine::Random::InitState(opt.seed);
  // Stored like the settings window's choice, so it also holds for later starts.
  if (SystemLanguage lang; !opt.lang.empty() && LangProxy::ParseLanguage(opt.lang, &lang))
    engine::Prefs::SetInt(LangProxy::langKeyPref, static_cast<int>(lang));
  InstallServiceHooks();
  // The order fixes the scene numbers: 0 is the menu loaded below, 1 is the run scene that
  // SongStarter::Go asks for.
  engine::SceneManager::SetBuildScenes({"Scenes/Menu", "Scenes/Run"});
  if (!engine::SceneManager::LoadSceneNow(0)) return false;
  if (opt.showTiming) TimingOverlay::Create();
  return true;
}

// A failure to save the preferences does not stop the grades from being tried; both results go
// into `ok`.
bool StoreBeforeExit() {
  bool ok = true;
  if (engine::Prefs::unsaved() && !engine::Prefs::Save()) {
    std::fprintf(stderr, "tiltrun: the preferences in %s could not be saved\n",
                 engine::Application::persistentDataPath().c_str());
    ok = false;
  }
  DataMgr& db = DataMgr::Instance();
  if (!db.RetryPending(true)) {
    for (const auto& [id, grade] : db.pending())
      std::fprintf(stderr, "tiltrun: the grade of song %d (%d stars, score %d) is not stored: %s\n", id, grade.star,
                   grade.score, db.pendingError().c_str());
    ok = false;
  } else if (!db.IsWritable()) {
    std::fprintf(stderr, "tiltrun: the song database in %s could not be opened for writing: no progress is kept\n",
                 engine::Application::persistentDataPath().c_str());
    ok = false;
  }
  return ok;
}

void ShutdownGame() {
  engine::SceneManager::Reset();
  engine::RoutineScheduler::Clear();
  engine::Resources::ClearCache();
}

int RunFrames(const Options& opt, long defaultHeadlessFrames, const std::function<void()>& beforeFrame,
              const std::function<bool()>& done, const std::function<bool()>& waiting) {
  // A screenshot takes the window path even without a display, unless --headless is set.
  // RunPlayCommand works out `headless` as the exact opposite of this to decide whether the bot
  // plays, so the two conditions must change together.
  bool window = !opt.headless && (HaveDisplay() || !opt.screenshot.empty());
  if (window) {
    engine::SdlHostOptions o;
    o.width = opt.windowWidth;
    o.height = opt.windowHeight;
    o.screenshotPath = opt.screenshot;
    // With a screenshot, --frames picks the frame to capture, and 0 or no count means frame 1.
    // Without one it is a limit, and 0 leaves maxFrames at its default.
    if (!opt.screenshot.empty()) o.screenshotFrame = opt.frames > 0 ? opt.frames : 1;
    else if (opt.frames > 0) o.maxFrames = opt.frames;
    // Copies, not references: a page's frames run after this function's stack is gone.
    o.beforeFrame = [beforeFrame, done] {
      if (beforeFrame) beforeFrame();
      // Asked after beforeFrame, so an end brought about by that callback is noticed in the same
      // frame.
      if (done && done()) engine::SdlHost::RequestQuit();
    };
    return engine::SdlHost::Run(o);
  }
  engine::HeadlessHost host;
  if (beforeFrame) host.EveryFrame(beforeFrame);
  long frames = opt.frames >= 0 ? opt.frames : defaultHeadlessFrames;
  engine::OffscreenView view;
  if (!opt.screenshot.empty()) {
    std::string err;
    if (!view.Open(opt.windowWidth, opt.windowHeight, &err)) {
      engine::Log::Error("screenshot: " + err);
      return 1;
    }
  }
  if (waiting) {
    const bool framesGiven = opt.frames >= 0;
    const auto framePeriod = std::chrono::microseconds(1'000'000 / 60);
    auto nextWaitingFrame = std::chrono::steady_clock::now();
    long counted = 0;
    while (!(done && done())) {
      // Called once a turn and kept, because the callback may have effects: the play command's one
      // records activity and can mark the start as failed.
      const bool wait = waiting();
      // With a default of 600 and 200 waiting frames, 800 frames run in all; with --frames 600 the
      // waiting ones count too and 600 run.
      if (framesGiven || !wait) {
        if (counted >= frames) break;
        ++counted;
      }
      if (wait) {
        // Steps from the previous deadline rather than from now, so small oversleeps do not add
        // up. After a frame longer than the period of 16666 microseconds, sleep_until returns at
        // once until the schedule is caught up.
        nextWaitingFrame += framePeriod;
        std::this_thread::sleep_until(nextWaitingFrame);
      } else {
        // Keeps the deadline current while frames run unpaced. Otherwise a later wait would start
        // with a deadline far in the past and rush through its frames without sleeping.
        nextWaitingFrame = std::chrono::steady_clock::now();
      }
      host.RunFrames(1);
    }
  } else if (done) {
    host.RunUntil(done, frames);
  } else {
    host.RunFrames(frames);
  }
  // Taken after the last frame, whichever loop ended the run. A picture that cannot be written
  // makes the exit code 1 although the frames ran.
  if (!opt.screenshot.empty()) {
    std::string err;
    if (!view.SaveScreenshot(opt.screenshot, &err)) {
      engine::Log::Error("screenshot not written: " + err);
      return 1;
    }
  }
  return 0;
}
