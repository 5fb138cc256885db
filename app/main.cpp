// tiltrun: the game, and its command-line tools.
//   tiltrun [--headless] [--data-dir DIR] [--resources DIR] [--frames N] [--seed N]
//           [--platform NAME] [--screenshot FILE] [--autoplay[=MODE]] [--catalog-url URL]
//           [--lang en|zh]
//   tiltrun play --mp3 FILE --mid FILE [--autoplay[=MODE]] [options above]
//   tiltrun --autoplay=session [--runs N] [--revive accept|decline|mixed] [options above]
//   tiltrun probe FILE.mp3...
//   tiltrun notes FILE.mid [--tab NAME] [--all-notes] [--thinned] [--json]
//   tiltrun notes FILE.mp3 [--json]
//   tiltrun analyse DIR
#include <cstdio>
#include <cstring>
#include <string>

#include "app/Options.h"
#include "app/PlayCommand.h"
#include "app/SessionCommand.h"
#include "engine/audio/ProbeCommand.h"
#include "engine/core/Application.h"
#include "engine/core/BuildPaths.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/io/Prefs.h"
#include "game/flow/GameStateCtrl.h"
#ifdef TILTRUN_AUDIO_NOTES
#include "game/audionotes/AudioNotesCommand.h"
#endif
#include "game/notes/NotesCommand.h"
#include "game/ui/WindowMgr.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "probe") == 0) return engine::RunProbeCommand(argc - 1, argv + 1);
#ifdef TILTRUN_AUDIO_NOTES
  if (argc > 2 && std::strcmp(argv[1], "notes") == 0 && IsMp3Path(argv[2]))
    return RunAudioNotesCommand(argc - 1, argv + 1);
  if (argc > 1 && std::strcmp(argv[1], "analyse") == 0) return RunAnalyseCommand(argc - 1, argv + 1);
#endif
  if (argc > 1 && std::strcmp(argv[1], "notes") == 0) return RunNotesCommand(argc - 1, argv + 1);
#ifdef TILTRUN_PACKAGE_DIR
  // The packaged assets of a phone build: here, the build's own package folder.
  engine::Application::SetPackagedAssetsPath(TILTRUN_PACKAGE_DIR);
#endif
  if constexpr (engine::platform::kWeb) {
    // The page's file system: resources and package from its data file, the data folder kept in
    // the browser's storage.
    engine::Application::SetResourcesPath("/res");
    engine::Application::SetPackagedAssetsPath("/package");
    engine::Application::SetPersistentDataPath("/data");
  }
  if (argc > 1 && std::strcmp(argv[1], "play") == 0) return RunPlayCommand(argc - 1, argv + 1);
  Options opt;
  if (!ParseOptions(argc, argv, 1, &opt, false)) return 2;
  if (opt.autoplay == "session") return RunSessionCommand(opt);
  if (opt.autoplaySet)
    engine::Log::Warning(
        "--autoplay=" + opt.autoplay +
        ": that bot plays runs started with `tiltrun play`; --autoplay=session plays from the song list");
  if (!BootGame(opt)) return 1;
  const GameShutdown shutdown;
  int rc = RunFrames(opt, 600, nullptr, nullptr);
  if (!StoreBeforeExit()) rc = 1;
  std::string open;
  for (auto& name : WindowMgr::Instance().openList) open += (open.empty() ? "" : ",") + name;
  std::printf("tiltrun: phase %d, open windows: %s\n", static_cast<int>(GameStateCtrl::Instance()->gamePhase()),
              open.empty() ? "none" : open.c_str());
  return rc;
}
