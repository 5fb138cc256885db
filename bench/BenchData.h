#pragma once
// What the game-level benchmarks share so that a run touches nothing of the user's: a data folder
// of its own under the system's temporary folder (removed at the end), the packaged database of
// this build, and the menu song already in that folder's song cache, so the song list plays its
// music from the cache instead of asking a song server for it.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/io/Prefs.h"
#include "tests/support/RunProgram.h"

namespace benchdata {

class TempDataFolder {
 public:
  // Makes the folder and points the game at it; `tag` names it (tiltrun-<tag>-XXXXXX).
  explicit TempDataFolder(const std::string& tag) {
    std::string pattern = (std::filesystem::temp_directory_path() / ("tiltrun-" + tag + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      return;
    }
    path_ = pattern;
    engine::Application::SetPersistentDataPath(path_);
#ifdef TILTRUN_BINARY_DIR
    engine::Application::SetPackagedAssetsPath(std::string(TILTRUN_BINARY_DIR) + "/package");
#endif
    engine::Prefs::Reload();
  }
  ~TempDataFolder() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDataFolder(const TempDataFolder&) = delete;
  TempDataFolder& operator=(const TempDataFolder&) = delete;

  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The name of song `index` in the shipped song table (refdata/song under the resources root), or
// "" when the table has no such row.
inline std::string SongName(int index) {
  std::ifstream in(engine::Application::resourcesPath() + "/refdata/song.txt");
  std::string line;
  for (int row = 0; std::getline(in, line); ++row) {
    if (row < 2) continue;  // a comment line, then the field names
    std::istringstream cells(line);
    std::string first, name;
    if (std::getline(cells, first, '\t') && std::getline(cells, name, '\t') && first == std::to_string(index))
      return name;
  }
  return "";
}

// Writes one second of silence, encoded by lame, as the cached audio of song `index` (song 1 is
// the menu music of a fresh data folder). False, with the reason on stderr, when it cannot.
inline bool CacheMenuSong(const std::string& dataDir, int index = 1) {
  const std::string name = SongName(index);
  if (name.empty()) {
    std::fprintf(stderr, "no song %d in the song table\n", index);
    return false;
  }
  const std::string raw = dataDir + "/menu.raw";
  {
    std::ofstream out(raw, std::ios::binary);
    const std::vector<char> silence(2 * 22050, 0);
    out.write(silence.data(), static_cast<std::streamsize>(silence.size()));
  }
  const int rc = testsupport::RunProgram(
      {"lame", "--quiet", "-r", "-s", "22.05", "--bitwidth", "16", "-m", "m", raw, dataDir + "/" + name + ".mp3"});
  std::filesystem::remove(raw);
  if (rc != 0) {
    std::fprintf(stderr, "lame failed making the menu song\n");
    return false;
  }
  return true;
}

}  // namespace benchdata
