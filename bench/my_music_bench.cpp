// Start-up to the song list with a music folder of the player's own: empty, and 1,000 tagged MP3s
// (one in 25 with a cover picture of 300x300 pixels): whole launches of `tiltrun --headless`, 9 of
// each, taking turns; the median wall time and the largest peak memory (the child's own max RSS).
// The songs are read from their tags only, so the thousand should cost little. No song server is
// asked for anything: the catalog is an empty folder.
//   build/my_music_bench [runs] [songs]
#include <fcntl.h>
#include <spawn.h>
#include <stb/stb_image_write.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/BuildPaths.h"
#include "tests/support/RunProgram.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// A v2.3 tag: the front cover `picture` (when there is one), title and artist in Latin-1.
std::string Tag(const std::string& title, const std::string& artist, const std::string& picture) {
  auto frame = [](const char* id, const std::string& body) {
    const auto n = static_cast<std::uint32_t>(body.size());
    return std::string(id) + std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n), 0, 0} + body;
  };
  std::string frames = picture.empty() ? "" : frame("APIC", std::string("\0image/png\0\x03\0", 13) + picture);
  frames += frame("TIT2", std::string(1, '\0') + title) + frame("TPE1", std::string(1, '\0') + artist);
  const auto n = static_cast<std::uint32_t>(frames.size());
  return std::string{
             'I',           'D', '3', 3, 0, 0, char((n >> 21) & 0x7F), char((n >> 14) & 0x7F), char((n >> 7) & 0x7F),
             char(n & 0x7F)} +
         frames;
}

std::string Png(int side) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(side) * side * 3);
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>(i * 13 % 251);
  std::string out;
  stbi_write_png_to_func(
      [](void* o, void* d, int n) { static_cast<std::string*>(o)->append(static_cast<char*>(d), n); }, &out, side, side,
      3, px.data(), side * 3);
  return out;
}

struct Launch {
  double ms = 0;
  long peakKiB = 0;
  bool ok = false;
};

Launch Start(const std::string& data, const std::string& music, const std::string& log) {
  const std::string bin = std::string(TILTRUN_BINARY_DIR) + "/tiltrun";
  // The catalog is an empty folder: no song server is asked for the menu music.
  std::vector<std::string> argv = {bin,
                                   "--headless",
                                   "--verbose",
                                   "--frames",
                                   "60",
                                   "--data-dir",
                                   data,
                                   "--music-dir",
                                   music,
                                   "--catalog-url",
                                   "file://" + fs::path(music).parent_path().string() + "/no-catalog"};
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&files, 1, 2);
  Launch l;
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, bin.c_str(), &files, nullptr, args.data(), environ) != 0) return l;
  int status = 0;
  rusage use{};
  wait4(pid, &status, 0, &use);
  l.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  l.peakKiB = use.ru_maxrss;
  posix_spawn_file_actions_destroy(&files);
  l.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && Slurp(log).find("open windows: UIMain") != std::string::npos;
  return l;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  const int songs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1000;
  const std::string dir = (fs::temp_directory_path() / ("tiltrun-musicbench-" + std::to_string(getpid()))).string();
  fs::create_directories(dir + "/empty");
  fs::create_directories(dir + "/full");
  // A third of a second of silence encoded by lame, then a copy a song with tags of its own.
  {
    std::string wav;
    auto put = [&wav](std::uint32_t v, int n) {
      for (int i = 0; i < n; ++i) wav += static_cast<char>(v >> (8 * i));
    };
    const std::uint32_t rate = 22050, bytes = rate * 2 * 3 / 10;
    wav += "RIFF";
    put(36 + bytes, 4);
    wav += "WAVEfmt ";
    put(16, 4);
    put(1, 2);  // PCM, one channel, 16 bits
    put(1, 2);
    put(rate, 4);
    put(rate * 2, 4);
    put(2, 2);
    put(16, 2);
    wav += "data";
    put(bytes, 4);
    wav += std::string(bytes, '\0');
    std::ofstream(dir + "/tone.wav", std::ios::binary) << wav;
  }
  if (testsupport::RunProgram({"lame", "--quiet", dir + "/tone.wav", dir + "/tone.mp3"}) != 0) {
    std::fprintf(stderr, "lame failed\n");
    return 1;
  }
  const std::string mp3 = Slurp(dir + "/tone.mp3"), picture = Png(300);
  char name[32];
  for (int i = 0; i < songs; ++i) {
    std::snprintf(name, sizeof name, "/song%04d.mp3", i);
    std::ofstream(dir + "/full" + name, std::ios::binary)
        << Tag("Title " + std::to_string(i), "Band " + std::to_string(i % 10), i % 25 == 0 ? picture : "") << mp3;
  }
  std::vector<double> emptyMs, fullMs;
  long emptyPeak = 0, fullPeak = 0;
  bool ok = true;
  for (int r = -1; r < runs; ++r) {  // the first of each is a warm-up (its database is copied)
    Launch e = Start(dir + "/data-empty", dir + "/empty", dir + "/empty.log");
    Launch f = Start(dir + "/data-full", dir + "/full", dir + "/full.log");
    ok = ok && e.ok && f.ok;
    if (r < 0) continue;
    emptyMs.push_back(e.ms);
    fullMs.push_back(f.ms);
    emptyPeak = std::max(emptyPeak, e.peakKiB);
    fullPeak = std::max(fullPeak, f.peakKiB);
  }
  const bool listed =
      Slurp(dir + "/full.log").find("your music: " + std::to_string(songs) + " songs") != std::string::npos;
  fs::remove_all(dir);
  std::sort(emptyMs.begin(), emptyMs.end());
  std::sort(fullMs.begin(), fullMs.end());
  std::printf("start-up to the song list, %d launches each (tiltrun --headless --frames 60)\n", runs);
  std::printf("%-22s %10s %10s %12s\n", "music folder", "median ms", "worst ms", "peak MiB");
  std::printf("%-22s %10.1f %10.1f %12.1f\n", "empty", emptyMs[emptyMs.size() / 2], emptyMs.back(), emptyPeak / 1024.0);
  std::printf("%-22s %10.1f %10.1f %12.1f\n", (std::to_string(songs) + " tagged MP3s").c_str(),
              fullMs[fullMs.size() / 2], fullMs.back(), fullPeak / 1024.0);
  if (!ok || !listed) std::fprintf(stderr, "a launch did not reach the song list, or the songs were not all listed\n");
  return ok && listed ? 0 : 1;
}
