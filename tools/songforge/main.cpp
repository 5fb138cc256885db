// songforge: composes the game's own songs and builds song catalogs from MIDI files.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "tools/songforge/CatalogBuilder.h"
#include "tools/songforge/Composer.h"

namespace {

constexpr const char* kUsage =
    "usage:\n"
    "  songforge compose --out DIR\n"
    "      writes the default catalog's compositions as DIR/Name.mid and prints their paths\n"
    "  songforge build MIDI... --out DIR --base-url URL [--soundfont FILE] [--jobs N] [--lame PROGRAM]\n"
    "      renders each MIDI file to DIR/Name.mp3, copies it to DIR/Name.bin, and writes the\n"
    "      song table DIR/song.txt (Link = URL + Name + \".mp3\") and DIR/catalog.json\n";

// Returns 2 so that a caller can write `return Usage(...)`: 2 means a bad command line, while 1 is
// kept for work that failed. A null `problem` prints the usage text alone.
int Usage(const char* problem) {
  if (problem != nullptr) std::fprintf(stderr, "songforge: %s\n", problem);
  std::fputs(kUsage, stderr);
  return 2;
}

int Compose(const std::vector<std::string>& args) {
  std::string out;
  for (size_t i = 0; i < args.size(); ++i) {
    // A trailing `--out` with no value fails the second test and is reported as an unexpected
    // argument. If the option is repeated, the last value wins.
    if (args[i] == "--out" && i + 1 < args.size()) {
      out = args[++i];
    } else {
      return Usage(("unexpected argument " + args[i]).c_str());
    }
  }
  if (out.empty()) return Usage("compose needs --out DIR");
  std::string error;
  std::vector<songforge::Composition> songs;
  // The loop below reads `songs[i]` for each path, so ComposeCatalog has to fill `songs` in the
  // same order as the paths it returns, one for each. An empty path list is taken as failure, with
  // the reason in `error`.
  const auto paths = songforge::ComposeCatalog(out, error, &songs);
  if (paths.empty()) {
    engine::Log::Error("songforge: " + error);
    return 1;
  }
  for (size_t i = 0; i < paths.size(); ++i) {
    char line[200];
    // The summary line goes to the log and the bare path to stdout. snprintf cuts a summary that
    // would not fit in 199 characters.
    std::snprintf(line, sizeof line, "%-16s %7.3f s  %5.1f bpm  %3d bars  %d tempo events", songs[i].name.c_str(),
                  songs[i].seconds, songs[i].bpm, songs[i].bars, songs[i].tempoEvents);
    engine::Log::Info(line);
    std::printf("%s\n", paths[i].c_str());
  }
  return 0;
}

int Build(const std::vector<std::string>& args) {
  songforge::BuildOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--out" && hasValue) {
      options.outDir = args[++i];
    } else if (a == "--base-url" && hasValue) {
      options.baseUrl = args[++i];
    } else if (a == "--soundfont" && hasValue) {
      options.render.soundfont = args[++i];
    } else if (a == "--lame" && hasValue) {
      options.mp3.lame = args[++i];
    } else if (a == "--jobs" && hasValue) {
      // `++i` steps over the value, so the loop does not see it again as an argument of its own.
      options.jobs = std::atoi(args[++i].c_str());
    } else if (a.starts_with("--")) {
      // Each branch above also tests `hasValue`, so a known option in last place lands here too:
      // `build a.mid --out` reports `--out` as unknown or incomplete. Without this branch it would
      // be taken for a MIDI file.
      return Usage(("unknown or incomplete option " + a).c_str());
    } else {
      options.midiFiles.emplace_back(a);
    }
  }
  if (options.outDir.empty()) return Usage("build needs --out DIR");
  if (options.baseUrl.empty()) return Usage("build needs --base-url URL");
  if (options.midiFiles.empty()) return Usage("build needs at least one MIDI file");
  std::vector<songforge::CatalogEntry> entries;
  std::string error;
  if (!songforge::BuildCatalog(options, entries, error)) {
    engine::Log::Error("songforge: " + error);
    return 1;
  }
  engine::Log::Info("songforge: " + std::to_string(entries.size()) + " songs in " + options.outDir.string());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage(nullptr);
  const std::string_view command = argv[1];
  // Skips the program name and the command. The argc check above has to come first: with argc 1,
  // `argv + 2` would lie past the end of the range.
  std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "compose") return Compose(args);
  if (command == "build") return Build(args);
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  return Usage(("unknown command " + std::string(command)).c_str());
}
