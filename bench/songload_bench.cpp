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

#include "bench/AudioBenchSupport.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/host/HeadlessHost.h"
#include "game/songs/MusicCtrl.h"
#include "tests/support/RunProgram.h"
#include "tests/support/SongLikeAudio.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string g_dir;
std::map<int, std::string> g_songs;  // seconds -> song name in the cache

int Run(const std::vector<std::string>& argv) { return testsupport::RunProgram(argv); }

// Chords changing every two seconds, a bass line and a beat with a little noise, so that the
// encoder spends its bits the way it would on a song.
std::string MakeSong(int seconds) {
  const std::string name = "Song" + std::to_string(seconds);
  const std::string wav = g_dir + "/" + name + ".wav";
  if (!testsupport::WriteSongLikeWav(wav, seconds)) {
    std::fprintf(stderr, "cannot write %s\n", wav.c_str());
    std::exit(1);
  }
  if (Run({"lame", "--quiet", "--noreplaygain", wav, g_dir + "/" + name + ".mp3"}) != 0) {
    std::fprintf(stderr, "lame failed\n");
    std::exit(1);
  }
  std::filesystem::remove(wav);
  return name;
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
  audiobench::TimeMpg123(state, g_dir + "/" + g_songs.at(int(state.range(0))) + ".mp3");
}
BENCHMARK(BM_Mpg123DecodeToNull)->Arg(60)->Arg(240)->UseManualTime()->Unit(benchmark::kMillisecond);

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

  // Peak memory of the process holding the 4-minute song, playable and then with its window filled.
  const long before = audiobench::MaxRssKb();
  {
    double seconds = 0;
    auto clip = LoadToPlayable(g_songs[240], &seconds);
    if (!clip) {
      std::fprintf(stderr, "LoadSong of the 4-minute song failed\n");
      return 1;
    }
    const long playable = audiobench::MaxRssKb();
    clip->WaitUntilDecoded();
    const long decoded = audiobench::MaxRssKb();
    std::printf("4-minute clip: %lld frames at %d Hz, %d channels (%.1f MB of PCM), first load %.2f ms\n",
                static_cast<long long>(clip->samples()), clip->frequency(), clip->channels(),
                double(clip->samples() * clip->channels() * 2) / 1e6, seconds * 1e3);
    std::printf("peak RSS: %.1f MB before, %.1f MB once playable, %.1f MB with its window filled\n\n", before / 1024.0,
                playable / 1024.0, decoded / 1024.0);
    MusicCtrl::Instance()->musicSoure->SetClip(nullptr);
    MusicCtrl::Instance()->songClip.reset();
  }

  audiobench::Collector collector;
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
  std::printf("peak RSS of the process: %.1f MB\n", audiobench::MaxRssKb() / 1024.0);
  std::filesystem::remove_all(g_dir);
  return 0;
}
