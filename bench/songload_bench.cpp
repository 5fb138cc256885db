// How long a song takes from MusicCtrl::LoadSong to a playable clip on the music output, for a
// 1-minute and a 4-minute song in the cache, beside the mpg123 command-line decoder turning the
// same file into nothing; and the peak memory of the process holding the 4-minute clip.
//
//   ./build/songload_bench                 (add --benchmark_repetitions=5 for spread)
//
// Frames are run back to back by the headless host (no frame pacing), so the time is the load's
// own: the cached file read, the exact length and the first seconds decoded on the net worker,
// the hand-over on the main thread. The MP3s are made with lame at start-up.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/host/HeadlessHost.h"
#include "game/content/MusicCtrl.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string g_dir;
std::map<int, std::string> g_songs;  // seconds -> song name in the cache

int Run(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Put(std::ofstream& f, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) f.put(char((v >> (8 * i)) & 0xFF));
}

// Chords changing every two seconds, a bass line and a beat with a little noise, so that the
// encoder spends its bits the way it would on a song.
std::string MakeSong(int seconds) {
  const int rate = 44100;
  const int64_t frames = int64_t(seconds) * rate;
  const std::string name = "Song" + std::to_string(seconds);
  const std::string wav = g_dir + "/" + name + ".wav";
  std::ofstream f(wav, std::ios::binary);
  const uint32_t data = uint32_t(frames * 4);
  f.write("RIFF", 4);
  Put(f, 36 + data, 4);
  f.write("WAVEfmt ", 8);
  Put(f, 16, 4), Put(f, 1, 2), Put(f, 2, 2), Put(f, rate, 4), Put(f, rate * 4, 4), Put(f, 4, 2), Put(f, 16, 2);
  f.write("data", 4);
  Put(f, data, 4);
  const double roots[] = {220.0, 174.6, 261.6, 196.0};
  uint32_t noise = 12345;
  std::vector<int16_t> block;
  block.reserve(2 * 4096);
  for (int64_t i = 0; i < frames; ++i) {
    const double t = double(i) / rate;
    const double root = roots[int64_t(t / 2) % 4];
    const double beat = std::fmod(t, 0.5);
    noise = noise * 1664525u + 1013904223u;
    const double hit = std::exp(-beat * 30) * ((noise >> 9) / double(1 << 23) - 0.5);
    const double chord = std::sin(2 * M_PI * root * t) + 0.6 * std::sin(2 * M_PI * root * 1.25 * t) +
                         0.5 * std::sin(2 * M_PI * root * 1.5 * t);
    const double bass = std::sin(2 * M_PI * root / 2 * t) * (0.6 + 0.4 * std::exp(-beat * 8));
    const double l = 0.18 * chord + 0.25 * bass + 0.5 * hit;
    const double r = 0.15 * chord + 0.25 * bass + 0.45 * hit;
    block.push_back(int16_t(std::lround(std::clamp(l, -1.0, 1.0) * 32000)));
    block.push_back(int16_t(std::lround(std::clamp(r, -1.0, 1.0) * 32000)));
    if (block.size() == block.capacity() || i + 1 == frames) {
      f.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size() * 2));
      block.clear();
    }
  }
  f.close();
  if (Run({"lame", "--quiet", "--noreplaygain", wav, g_dir + "/" + name + ".mp3"}) != 0) {
    std::fprintf(stderr, "lame failed\n");
    std::exit(1);
  }
  std::filesystem::remove(wav);
  return name;
}

long MaxRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

engine::HeadlessHost* g_host = nullptr;

// LoadSong as the song list calls it, frames run back to back until the clip is on the output.
std::shared_ptr<engine::AudioClip> LoadToPlayable(const std::string& name, double* seconds) {
  MusicCtrl* music = MusicCtrl::Instance();
  bool failed = false;
  std::shared_ptr<engine::AudioClip> clip;
  const auto start = Clock::now();
  music->LoadSong(
      name,
      [&](std::shared_ptr<engine::AudioClip> c) {
        music->OnLoadSongComplete(c);
        clip = c;
      },
      [&] { failed = true; });
  while (!clip && !failed) g_host->RunFrames(1);
  if (seconds) *seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return clip;
}

void BM_LoadSongToPlayable(benchmark::State& state) {
  const std::string& name = g_songs.at(int(state.range(0)));
  for (auto _ : state) {
    double seconds = 0;
    std::shared_ptr<engine::AudioClip> clip = LoadToPlayable(name, &seconds);
    if (!clip) {
      state.SkipWithError("LoadSong failed");
      break;
    }
    state.SetIterationTime(seconds);
    // Not timed: let go of the clip (stops its background decode).
    MusicCtrl::Instance()->musicSoure->SetClip(nullptr);
    MusicCtrl::Instance()->songClip.reset();
  }
}
BENCHMARK(BM_LoadSongToPlayable)->Arg(60)->Arg(240)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Mpg123DecodeToNull(benchmark::State& state) {
  const std::string path = g_dir + "/" + g_songs.at(int(state.range(0))) + ".mp3";
  for (auto _ : state) {
    const auto start = Clock::now();
    if (Run({"mpg123", "-q", "-w", "/dev/null", path}) != 0) state.SkipWithError("mpg123 failed");
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}
BENCHMARK(BM_Mpg123DecodeToNull)->Arg(60)->Arg(240)->UseManualTime()->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per iteration (or its median over repetitions) for the summary.
class Collector : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ms;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
        ms[run.run_name.str()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  engine::Log::SetEcho(false);
  std::string pattern = (std::filesystem::temp_directory_path() / "tiltrun-songload-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  g_dir = pattern;
  engine::Application::SetPersistentDataPath(g_dir);  // the song cache
  for (int seconds : {60, 240}) g_songs[seconds] = MakeSong(seconds);

  engine::HeadlessHost host;
  g_host = &host;
  MusicCtrl::Instance();  // made (with its outputs) before anything is measured

  // Peak memory of the process holding the 4-minute song, playable and then fully decoded.
  const long before = MaxRssKb();
  {
    double seconds = 0;
    auto clip = LoadToPlayable(g_songs[240], &seconds);
    if (!clip) {
      std::fprintf(stderr, "LoadSong of the 4-minute song failed\n");
      return 1;
    }
    const long playable = MaxRssKb();
    clip->WaitUntilDecoded();
    const long decoded = MaxRssKb();
    std::printf("4-minute clip: %lld frames at %d Hz, %d channels (%.1f MB of PCM), first load %.2f ms\n",
                static_cast<long long>(clip->samples()), clip->frequency(), clip->channels(),
                double(clip->samples() * clip->channels() * 2) / 1e6, seconds * 1e3);
    std::printf("peak RSS: %.1f MB before, %.1f MB once playable, %.1f MB holding the decoded clip\n\n",
                before / 1024.0, playable / 1024.0, decoded / 1024.0);
    MusicCtrl::Instance()->musicSoure->SetClip(nullptr);
    MusicCtrl::Instance()->songClip.reset();
  }

  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();

  auto get = [&](const std::string& prefix, int seconds) {
    for (const auto& [name, value] : collector.ms)
      if (name.rfind(prefix + "/" + std::to_string(seconds), 0) == 0) return value;
    return std::nan("");
  };
  const double p60 = get("BM_LoadSongToPlayable", 60), p240 = get("BM_LoadSongToPlayable", 240);
  const double m60 = get("BM_Mpg123DecodeToNull", 60), m240 = get("BM_Mpg123DecodeToNull", 240);
  std::printf("\n%-10s %26s %26s %16s\n", "song", "LoadSong -> playable (ms)", "mpg123 -w /dev/null (ms)",
              "playable/mpg123");
  std::printf("%-10s %26.2f %26.2f %16.3f\n", "1 minute", p60, m60, p60 / m60);
  std::printf("%-10s %26.2f %26.2f %16.3f\n", "4 minutes", p240, m240, p240 / m240);
  std::printf("4-minute playable: %.2f ms (goal < 50 ms), %.0f%% of the 1-minute time (goal <= 120%%)\n", p240,
              100.0 * p240 / p60);
  std::printf("peak RSS of the process: %.1f MB\n", MaxRssKb() / 1024.0);
  std::filesystem::remove_all(g_dir);
  return 0;
}
