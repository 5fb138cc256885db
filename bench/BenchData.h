#pragma once
// What the game-level benchmarks share so that a run touches nothing of the user's: a data folder
// of its own under the system's temporary folder (removed at the end), the packaged database of
// this build, and the menu song already in that folder's song cache, so the song list plays its
// music from the cache instead of asking a song server for it.
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/BuildPaths.h"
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

// A song name for row `index` of a long song table: mostly two words and the row number, every
// seventh in Chinese (the fallback face), every hundredth 500 characters long. Names are also
// file names, so they keep to letters, digits, '-' and '_'.
inline std::string LongTableName(int index) {
  static const char* kFirst[] = {"Neon", "Sunlit", "Midnight", "Harbor", "Velvet", "Crimson", "Silver", "Echo"};
  static const char* kSecond[] = {"Drift", "Avenue", "Circuit", "Lights", "Rain", "Skyline", "Pulse", "Tide"};
  std::string n = std::to_string(index);
  if (index % 100 == 0) {
    std::string s = "Long_" + n + "_";
    while (s.size() < 500) s += kFirst[s.size() % 8];
    return s.substr(0, 500);
  }
  if (index % 7 == 0) return "\u591c\u884c\u5217\u8f66_" + n;  // 夜行列车
  return std::string(kFirst[index % 8]) + kSecond[(index / 8) % 8] + "_" + n;
}

// A resources folder for a song table of `songs` rows: the shipped resources linked in, the
// shipped rows first, then rows named by LongTableName (their links lead nowhere). False, with
// the reason on stderr, when it cannot be made.
inline bool MakeResourcesWithSongs(const std::string& dir, int songs) {
  namespace fs = std::filesystem;
  const fs::path shipped = engine::Application::resourcesPath();
  std::error_code ec;
  fs::create_directories(fs::path(dir) / "refdata", ec);
  for (const auto& e : fs::directory_iterator(shipped, ec))
    if (e.path().filename() != "refdata")
      fs::create_directory_symlink(e.path(), fs::path(dir) / e.path().filename(), ec);
  for (const auto& e : fs::directory_iterator(shipped / "refdata", ec))
    if (e.path().filename() != "song.txt")
      fs::create_symlink(e.path(), fs::path(dir) / "refdata" / e.path().filename(), ec);
  std::ifstream in(shipped / "refdata" / "song.txt");
  std::ofstream out(fs::path(dir) / "refdata" / "song.txt");
  std::string line;
  int row = 0, written = 0;
  while (std::getline(in, line) && (row < 2 || written < songs)) {
    out << line << "\n";
    if (row++ >= 2) ++written;
  }
  for (int i = written + 1; i <= songs; ++i)
    out << i << "\t" << LongTableName(i) << "\thttp://127.0.0.1:9/" << LongTableName(i) << ".mp3\n";
  out.close();
  if (!out || ec) {
    std::fprintf(stderr, "cannot make the resources folder %s\n", dir.c_str());
    return false;
  }
  engine::Application::SetResourcesPath(dir);
  return true;
}

// Progress rows in the data folder's database before the game starts: every third song of
// `songs` unlocked, with 0 to 3 stars in turn. The packaged database is copied first.
inline bool UnlockEveryThirdSong(const std::string& dataDir, int songs) {
  namespace fs = std::filesystem;
  const std::string db = dataDir + "/song_db1.db";
  std::error_code ec;
  fs::copy_file(engine::Application::packagedAssetsPath() + "/song_db1.db", db, fs::copy_options::overwrite_existing,
                ec);
  sqlite3* h = nullptr;
  bool ok = !ec && sqlite3_open(db.c_str(), &h) == SQLITE_OK;
  std::string sql = "BEGIN;";
  for (int i = 3; i <= songs; i += 3)
    sql += "INSERT OR IGNORE INTO Song VALUES(" + std::to_string(i) + "," + std::to_string(i * 10) + "," +
           std::to_string(i % 4) + ",1,0);";
  sql += "COMMIT;";
  ok = ok && sqlite3_exec(h, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  if (h) sqlite3_close(h);
  if (!ok) std::fprintf(stderr, "cannot write progress rows into %s\n", db.c_str());
  return ok;
}

}  // namespace benchdata
