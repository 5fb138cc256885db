// A whole headless session through the game's own screens: `tiltrun --autoplay=session` from a
// fresh data folder, with the default catalog served by songserver on 127.0.0.1. Reports the
// wall time, the time per run, and the resident memory after the first and the last run (a
// leak per run shows as growth between them), plus the process's peak.
//   build/session_bench [--runs 10] [--catalog DIR]   (default catalog: $TILTRUN_CATALOG_DIR or
//                                                      ~/.cache/tiltrun/catalog, built if missing)
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/BuildPaths.h"
#include "tests/support/CatalogServers.h"

namespace fs = std::filesystem;

namespace {

// An environment variable that is set wins even when its value is empty. With only HOME=/h set,
// the result is /h/.cache/tiltrun/catalog; with nothing set, it falls under /tmp/.cache.
std::string DefaultCatalog() {
  if (const char* c = std::getenv("TILTRUN_CATALOG_DIR")) return c;
  std::string cache = std::getenv("XDG_CACHE_HOME")
                          ? std::getenv("XDG_CACHE_HOME")
                          : std::string(std::getenv("HOME") ? std::getenv("HOME") : "/tmp") + "/.cache";
  return cache + "/tiltrun/catalog";
}

// The catalog's song table with its links moved to `base`.
bool WriteTable(const std::string& catalog, const std::string& base, const std::string& out) {
  std::ifstream in(catalog + "/song.txt");
  if (!in) return false;
  std::ostringstream table;
  std::string line;
  for (int row = 0; std::getline(in, line); ++row) {
    // The first two rows are copied unchanged. In later rows the text between the last tab and the
    // file name is replaced, slash included, so base must end in a slash: a last column
    // old/dir/a.mp3 with base B/ becomes B/a.mp3.
    if (row >= 2) {
      auto slash = line.rfind('/');
      auto tab = line.rfind('\t');
      // A slash before the last tab belongs to an earlier column, so such a row stays as it is.
      if (slash != std::string::npos && tab != std::string::npos && slash > tab)
        line = line.substr(0, tab + 1) + base + line.substr(slash + 1);
    }
    table << line << "\n";
  }
  std::ofstream(out) << table.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 10;
  std::string catalog = DefaultCatalog();
  // Each option needs a value after it, so the last argument is never read as an option name.
  for (int i = 1; i + 1 < argc; ++i) {
    if (!std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--catalog")) catalog = argv[++i];
  }
  if (!fs::exists(catalog + "/catalog.json")) {
    // The script's output goes to stderr, which leaves stdout to the report.
    std::string cmd = std::string(TILTRUN_SOURCE_DIR) + "/scripts/build-catalog.sh '" + catalog + "' >&2";
    std::fprintf(stderr, "session_bench: building the default catalog into %s\n", catalog.c_str());
    if (std::system(cmd.c_str()) != 0) return 1;
  }
  std::string work = (fs::temp_directory_path() / "tiltrun-session-bench-XXXXXX").string();
  // mkdtemp fills in the X's inside the string's own buffer, so work holds the real folder name
  // from here on.
  if (!mkdtemp(work.data())) return 1;
  int rc = 1;
  {
    // The inner block ends the server's life before remove_all deletes the folder it was given.
    testsupport::SongServerProcess server(catalog, work);
    if (!server.running()) {
      std::fprintf(stderr, "session_bench: %s\n", server.error().c_str());
      return 1;
    }
    // The session gets its own copy of the resources, so the rewritten song table never touches
    // the source tree.
    fs::copy(std::string(TILTRUN_SOURCE_DIR) + "/assets/Resources", work + "/res", fs::copy_options::recursive);
    if (!WriteTable(catalog, server.BaseUrl(), work + "/res/refdata/song.txt")) return 1;

    std::string out = work + "/out.txt";
    std::string cmd = std::string(TILTRUN_BINARY_DIR) + "/tiltrun --autoplay=session --headless --seed 7 --runs " +
                      std::to_string(runs) + " --revive mixed --data-dir " + work + "/data --resources " + work +
                      "/res > " + out + " 2>" + work + "/err.txt";
    auto t0 = std::chrono::steady_clock::now();
    int status = std::system(cmd.c_str());
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Filled after system() has waited for the session. ru_maxrss is the largest single
    // descendant, not a sum, and Linux gives it in KiB.
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);

    std::ifstream in(out);
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(in, line);) {
      // With exceptions off, a line that is not JSON gives a discarded value, which is_object()
      // rejects.
      auto j = nlohmann::json::parse(line, nullptr, false);
      if (j.is_object()) lines.push_back(j);
    }
    long first = 0, last = 0;
    int played = 0;
    double songSeconds = 0;
    for (const auto& j : lines) {
      if (!j.contains("run")) continue;
      // Each run after the first overwrites last, so 102400, 104448 and 107520 KiB report 100.0
      // MiB, then 105.0 MiB, +5.0 %.
      ++played;
      (played == 1 ? first : last) = j.value("rssKiB", 0L);
      songSeconds += j.value("seconds", 0.0);
    }
    // Otherwise a single run would show a drop of 100 %.
    if (played == 1) last = first;
    std::printf("session of %d runs (%d played, %.0f s of songs): wall %.2f s, %.3f s a run\n", runs, played,
                songSeconds, wall, played ? wall / played : 0.0);
    std::printf("resident after run 1: %.1f MiB, after run %d: %.1f MiB (%+.1f %%); peak %.1f MiB\n", first / 1024.0,
                played, last / 1024.0, first ? 100.0 * (last - first) / first : 0.0, usage.ru_maxrss / 1024.0);
    // The figures are printed even for a failed session; only the exit code and stderr tell it
    // apart.
    if (status != 0 || played != runs) {
      std::fprintf(stderr, "session_bench: the session did not finish:\n");
      std::ifstream err(work + "/err.txt");
      std::fprintf(stderr, "%s\n", std::string(std::istreambuf_iterator<char>(err), {}).c_str());
    } else {
      rc = 0;
    }
  }
  fs::remove_all(work);
  return rc;
}
