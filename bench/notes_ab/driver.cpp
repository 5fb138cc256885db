// Times the passes of two note-reader libraries (built by scripts/notes-ab.sh) in turn, in one
// process, so that both see the same machine: this one swings between two speeds from run to run,
// and runs of separate binaries compare badly.
//   notes_ab_driver DIR PASSES BEFORE.so AFTER.so
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using Pass = double (*)(const char* const*, int, std::size_t*);

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: notes_ab_driver DIR PASSES BEFORE.so AFTER.so\n");
    return 2;
  }
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(argv[1])) {
    if (e.is_regular_file()) files.push_back(e.path().string());
  }
  std::sort(files.begin(), files.end());
  std::vector<const char*> paths;
  double bytes = 0;
  for (const std::string& f : files) {
    paths.push_back(f.c_str());
    bytes += static_cast<double>(std::filesystem::file_size(f));
  }
  const int passes = std::max(1, std::atoi(argv[2]));
  struct Side {
    const char* name;
    Pass pass;
    std::vector<double> seconds;
    std::size_t notes = 0;
  };
  std::vector<Side> sides;
  for (int lib = 3; lib <= 4; ++lib) {
    void* h = dlopen(argv[lib], RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) {
      std::fprintf(stderr, "notes_ab_driver: %s\n", dlerror());
      return 1;
    }
    for (const char* job : {"AllEventsPass", "GamePass"}) {
      auto pass = reinterpret_cast<Pass>(dlsym(h, job));
      if (pass == nullptr) {
        std::fprintf(stderr, "notes_ab_driver: %s has no %s\n", argv[lib], job);
        return 1;
      }
      sides.push_back({job, pass, {}});
    }
  }
  // Pass i runs every side once, starting at a different side each time.
  for (int i = 0; i < passes; ++i) {
    for (std::size_t k = 0; k < sides.size(); ++k) {
      Side& s = sides[(k + static_cast<std::size_t>(i)) % sides.size()];
      std::size_t notes = 0;
      s.seconds.push_back(s.pass(paths.data(), static_cast<int>(paths.size()), &notes));
      s.notes = notes;
    }
  }
  std::printf("%zu files, %.2f MB, %d passes each\n", files.size(), bytes / 1e6, passes);
  for (std::size_t k = 0; k < sides.size(); ++k) {
    Side& s = sides[k];
    std::sort(s.seconds.begin(), s.seconds.end());
    const auto mbs = [&](double secs) { return bytes / 1e6 / secs; };
    std::printf("%-6s %-10s best %6.1f  median %6.1f MB/s  (%zu notes)\n", k < 2 ? "before" : "after",
                s.name[0] == 'A' ? "all events" : "game path", mbs(s.seconds.front()),
                mbs(s.seconds[s.seconds.size() / 2]), s.notes);
  }
  return 0;
}
