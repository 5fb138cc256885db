// Memory and opening time against the length of the song:
//   - the peak RSS of a whole headless run (`tiltrun play --headless`, the bot playing) of a
//     4-minute and of a 60-minute song, each in a process of its own (goal: within 10 MiB);
//   - the time from AudioClip::Open to playable for each song with its Info frame and without
//     one (goal: without within 120 % of with, at any length), and until the exact length is
//     known (without an Info frame the clip's worker counts the frames after Open returns); each
//     opening starts from cold caches, alternately with and without.
//
//   build/song_memory_bench [--minutes M ...] [--open-only]     (default 4 and 60)
//
// With --obstacles, instead: the wall time and peak RSS of a whole headless `tiltrun play` run
// (the bot passing every obstacle) of a song of --run-minutes (default 30) with a note file of
// N + 2 notes spread evenly over the song (N obstacles: the first and the last note get none),
// for each N given, alternately, --repeat times (default 1):
//   build/song_memory_bench --obstacles 240 1800 [--run-minutes 30] [--repeat 3]
//
// The songs are encoded once by lame from music-like PCM (the 4-minute piece repeated for longer
// songs) and kept in BUILD/bench_songs; the copy without an Info frame is the same stream with
// its first frame, the Info frame, taken out. Every song has the same note file (a note every half
// second for the first four minutes: obstacles scale with notes, not with the song). Every
// run gets a data folder of its own under the temporary folder and a catalog URL of an empty folder
// (no song server). Ends with one JSON line.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchData.h"
#include "bench/BenchSongs.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/ByteSource.h"
#include "engine/audio/MpegStream.h"
#include "engine/core/BuildPaths.h"
#include "engine/core/Log.h"
#include "game/notes/MidiWriter.h"
#include "tests/support/RunProgram.h"
#include "tests/support/SongLikeAudio.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

const fs::path kDir = benchsongs::Dir();
using benchsongs::Song;
using benchsongs::WithoutInfo;

// The same notes for every song: a note every half second from 2 s to 3 min 50 s. Obstacles
// are placed for every note when the run starts, so more notes would measure obstacles, not the
// length of the song.
fs::path NoteFile() {
  const fs::path mid = kDir / "notes.mid";
  if (fs::exists(mid)) return mid;
  MidiWriter w(0, 480);
  MidiTrackWriter& t = w.AddTrack();
  t.Tempo(0, 500000);
  for (int beat = 4; beat < 460; ++beat)
    t.NoteOn(beat == 4 ? 4 * 240 : 240, 0, 60 + beat % 12, 90).NoteOn(240, 0, 60 + beat % 12, 0);
  t.EndOfTrack();
  const std::vector<std::uint8_t> bytes = w.Bytes();
  std::ofstream(mid, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return mid;
}

// N + 2 notes at even steps from 2 s to 2 s before the end of a song of `minutes`: N obstacles.
fs::path SpreadNoteFile(int obstacles, int minutes) {
  const fs::path mid = kDir / ("notes" + std::to_string(obstacles) + "over" + std::to_string(minutes) + "min.mid");
  if (fs::exists(mid)) return mid;
  const int ticksPerBeat = 480;  // at 120 beats a minute: 960 ticks a second
  const double first = 2.0, last = minutes * 60.0 - 2.0;
  MidiWriter w(0, ticksPerBeat);
  MidiTrackWriter& t = w.AddTrack();
  t.Tempo(0, 500000);
  long at = 0;
  for (int i = 0; i < obstacles + 2; ++i) {
    const long tick = std::lround((first + (last - first) * i / (obstacles + 1)) * 960.0);
    t.NoteOn(static_cast<uint32_t>(tick - at), 0, 60 + i % 12, 90).NoteOn(120, 0, 60 + i % 12, 0);
    at = tick + 120;
  }
  t.EndOfTrack();
  const std::vector<std::uint8_t> bytes = w.Bytes();
  std::ofstream(mid, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return mid;
}

// VmHWM of a running process in KiB (-1 when it cannot be read).
long HighWaterKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

struct RunResult {
  long peakKb = -1;
  double seconds = 0;
  std::string line;  // the play command's JSON line
};

// `tiltrun ARGS... --data-dir DIR/data` in a process of its own; its peak RSS from the kernel.
// `prepare` fills the data folder first.
RunResult RunGame(std::vector<std::string> argv, const std::function<void(const fs::path&)>& prepare) {
  std::string pattern = (fs::temp_directory_path() / "tiltrun-song-memory-XXXXXX").string();
  if (!mkdtemp(pattern.data())) std::exit(1);
  const fs::path out = fs::path(pattern) / "play.json";
  fs::create_directories(fs::path(pattern) / "data");
  if (prepare) prepare(fs::path(pattern) / "data");
  argv.insert(argv.begin(), std::string(TILTRUN_BINARY_DIR) + "/tiltrun");
  argv.push_back("--data-dir");
  argv.push_back(pattern + "/data");
  // The song table's links (and the remote configuration beside them) lead to a folder with
  // nothing in it: no song server is asked for anything.
  argv.push_back("--catalog-url");
  argv.push_back("file://" + pattern + "/catalog");
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  RunResult r;
  pid_t pid = 0;
  const auto start = Clock::now();
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
    // Not the child's ru_maxrss: a spawned child starts on this process's memory until its exec,
    // and the kernel keeps that high-water mark, so it would report at least this benchmark's own
    // peak (the songs it opened). The child's own memory's high-water mark, read while it runs,
    // is the game's peak (up to the last 10 ms of its life, when it only frees).
    long peak = -1;
    int status = 0;
    for (;;) {
      const long hwm = HighWaterKb(pid);
      if (hwm > peak) peak = hwm;
      const pid_t done = waitpid(pid, &status, WNOHANG);
      if (done == pid || done < 0) break;
      usleep(10000);
    }
    if (WIFEXITED(status)) r.peakKb = peak;
  }
  posix_spawn_file_actions_destroy(&actions);
  r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::ifstream in(out);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() && line[0] == '{') r.line = line;
  std::error_code ec;
  fs::remove_all(pattern, ec);
  return r;
}

struct OpenTimes {
  double playable = 0;  // AudioClip::Open returned: the first seconds are decoded
  double length = 0;    // until the exact length is known as well (samples() returns)
};

// Reads through more memory than the processor's caches hold, so that every opening starts from
// the same cold caches. Without it each opening inherited what the one before left: after a clip
// without an Info frame, whose worker had just read every frame header of the whole file (58 MB
// for an hour), the next opening ran 15-25 % slower, whichever kind of file it was.
void ColdCaches() {
  static std::vector<unsigned char> junk(std::size_t{96} << 20);
  for (std::size_t i = 0; i < junk.size(); i += 64) ++junk[i];  // a read and a write per cache line
}

// Median times from AudioClip::Open over `reps` openings, each from cold caches.
OpenTimes OpenMs(const fs::path& mp3, int reps) {
  std::vector<double> playable, length;
  for (int i = 0; i < reps; ++i) {
    std::string error;
    ColdCaches();
    const auto t0 = Clock::now();
    auto clip = engine::AudioClip::Open(mp3.string(), &error);
    playable.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    if (!clip) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::exit(1);
    }
    clip->samples();
    length.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  std::sort(playable.begin(), playable.end());
  std::sort(length.begin(), length.end());
  return {playable[playable.size() / 2], length[length.size() / 2]};
}

// A headless bot run of the song through `tiltrun play`.
RunResult PlayHeadless(const fs::path& mp3, const fs::path& mid, int minutes) {
  return RunGame({"play", "--headless", "--mp3", mp3.string(), "--mid", mid.string(), "--frames",
                  std::to_string(60L * 60 * (minutes + 2))},
                 nullptr);
}

// The game at its song list, headless, for the song's whole length with the song as the menu
// music (the cached audio of song 1): the music streams from start to end through the null device.
RunResult MenuMusicHeadless(const fs::path& mp3, int minutes) {
  return RunGame({"--headless", "--frames", std::to_string(60L * 60 * minutes + 120)},
                 [&](const fs::path& data) { fs::copy_file(mp3, data / (benchdata::SongName(1) + ".mp3")); });
}

// The obstacle counts against each other on one long song: time and peak memory of each run.
int ObstacleRuns(const std::vector<int>& counts, int minutes, int repeat) {
  const fs::path mp3 = Song(minutes);
  std::map<int, std::vector<RunResult>> results;
  for (int r = 0; r < repeat; ++r)
    for (int n : counts) {
      results[n].push_back(PlayHeadless(mp3, SpreadNoteFile(n, minutes), minutes));
      std::printf("%d obstacles, run %d: %.1f s, peak %.1f MiB\n  %s\n", n, r + 1, results[n].back().seconds,
                  results[n].back().peakKb / 1024.0, results[n].back().line.c_str());
      std::fflush(stdout);
    }
  std::string json = "{\"minutes\":" + std::to_string(minutes);
  for (int n : counts) {
    std::vector<double> secs, peaks;
    for (const RunResult& r : results[n]) {
      secs.push_back(r.seconds);
      peaks.push_back(r.peakKb / 1024.0);
    }
    std::sort(secs.begin(), secs.end());
    std::sort(peaks.begin(), peaks.end());
    char buf[160];
    std::snprintf(buf, sizeof buf, ",\"o%d_seconds\":%.2f,\"o%d_peak_mib\":%.1f", n, secs[secs.size() / 2], n,
                  peaks[peaks.size() / 2]);
    json += buf;
  }
  std::printf("%s}\n", json.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> minutes, obstacles;
  bool openOnly = false;  // the opening times only, no runs
  int runMinutes = 30, repeat = 1;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--minutes") && i + 1 < argc) minutes.push_back(std::atoi(argv[++i]));
    if (!std::strcmp(argv[i], "--open-only")) openOnly = true;
    if (!std::strcmp(argv[i], "--run-minutes") && i + 1 < argc) runMinutes = std::max(1, std::atoi(argv[++i]));
    if (!std::strcmp(argv[i], "--repeat") && i + 1 < argc) repeat = std::max(1, std::atoi(argv[++i]));
    if (!std::strcmp(argv[i], "--obstacles"))
      while (i + 1 < argc && argv[i + 1][0] != '-') obstacles.push_back(std::max(0, std::atoi(argv[++i])));
  }
  if (!obstacles.empty()) {
    engine::Log::SetEcho(false);
    fs::create_directories(kDir);
    return ObstacleRuns(obstacles, runMinutes, repeat);
  }
  if (minutes.empty()) minutes = {4, 60};
  engine::Log::SetEcho(false);
  fs::create_directories(kDir);

  std::map<int, RunResult> runs, menus;
  std::map<int, std::pair<OpenTimes, OpenTimes>> open;  // with, without an Info frame
  for (int m : minutes) {
    const fs::path mp3 = Song(m);
    const fs::path bare = WithoutInfo(mp3);
    const fs::path mid = NoteFile();
    // Alternating, so that load from elsewhere falls on both alike.
    std::vector<OpenTimes> with, without;
    for (int round = 0; round < 5; ++round) {
      with.push_back(OpenMs(mp3, 3));
      without.push_back(OpenMs(bare, 3));
    }
    auto median = [](std::vector<OpenTimes> v, double OpenTimes::*field) {
      std::sort(v.begin(), v.end(), [field](const OpenTimes& a, const OpenTimes& b) { return a.*field < b.*field; });
      return v[v.size() / 2].*field;
    };
    open[m] = {{median(with, &OpenTimes::playable), median(with, &OpenTimes::length)},
               {median(without, &OpenTimes::playable), median(without, &OpenTimes::length)}};
    if (openOnly) continue;
    runs[m] = PlayHeadless(mp3, mid, m);
    menus[m] = MenuMusicHeadless(mp3, m);
  }

  std::printf("\n%-8s %8s %16s %8s %16s %8s %16s %16s %9s\n", "song", "MP3 MB", "menu: peak MiB", "run s",
              "play: peak MiB", "run s", "open, Info (ms)", "open, none (ms)", "none/Info");
  for (int m : minutes) {
    std::printf("%3d min  %8.1f %16.1f %8.1f %16.1f %8.1f %16.2f %16.2f %9.2f\n", m, fs::file_size(Song(m)) / 1e6,
                menus[m].peakKb / 1024.0, menus[m].seconds, runs[m].peakKb / 1024.0, runs[m].seconds,
                open[m].first.playable, open[m].second.playable, open[m].second.playable / open[m].first.playable);
    std::printf(
        "         exact length known after (ms): %.2f with an Info frame, %.2f without (counted by the clip's "
        "worker while it plays)\n",
        open[m].first.length, open[m].second.length);
    std::printf("         play: %s\n", runs[m].line.empty() ? "(no result)" : runs[m].line.c_str());
  }
  const int shortest = minutes.front(), longest = minutes.back();
  const double growth = (menus[longest].peakKb - menus[shortest].peakKb) / 1024.0;
  const double playGrowth = (runs[longest].peakKb - runs[shortest].peakKb) / 1024.0;
  double worst = 0;
  for (int m : minutes) worst = std::max(worst, open[m].second.playable / open[m].first.playable);
  std::printf(
      "peak RSS, %d min minus %d min: %.1f MiB playing the song through (goal <= 10 MiB), %.1f MiB in `play`; "
      "worst open without/with Info: %.2f (goal <= 1.20)\n",
      longest, shortest, growth, playGrowth, worst);
  std::printf(
      "{\"short_minutes\":%d,\"long_minutes\":%d,\"short_peak_rss_mib\":%.1f,\"long_peak_rss_mib\":%.1f,"
      "\"rss_growth_mib\":%.1f,\"play_rss_growth_mib\":%.1f,\"open_info_ms\":%.2f,\"open_noinfo_ms\":%.2f,"
      "\"noinfo_length_ms\":%.2f,\"worst_noinfo_ratio\":%.2f}\n",
      shortest, longest, menus[shortest].peakKb / 1024.0, menus[longest].peakKb / 1024.0, growth, playGrowth,
      open[longest].first.playable, open[longest].second.playable, open[longest].second.length, worst);
  return 0;
}
