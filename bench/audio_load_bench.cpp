// How long a song takes from opening its MP3 to being playable, and to its worker going idle (the
// window ahead of the play position filled), for a 1-minute and a 4-minute song, beside the mpg123
// command-line decoder turning the same file into nothing; and the process's peak memory while it
// holds the 4-minute clip (a streamed clip holds its first seconds and its window, not the song).
//
//   ./build/audio_load_bench                 (add --benchmark_repetitions=5 for spread)
//
// The MP3s are made with lame at start-up from generated music-like PCM (a few seconds of lame).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "engine/core/Log.h"
#include "tests/support/RunProgram.h"
#include "tests/support/SongLikeAudio.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string g_dir;
std::map<int, std::string> g_songs;  // seconds -> mp3

int Run(const std::vector<std::string>& argv) { return testsupport::RunProgram(argv); }

// Chords changing every two seconds, a bass line and a beat with a little noise: enough going on
// that the encoder spends bits the way it would on a song.
std::string MakeSong(int seconds) {
  const std::string wav = g_dir + "/song" + std::to_string(seconds) + ".wav";
  const std::string mp3 = g_dir + "/song" + std::to_string(seconds) + ".mp3";
  if (!testsupport::WriteSongLikeWav(wav, seconds)) {
    std::fprintf(stderr, "cannot write %s\n", wav.c_str());
    std::exit(1);
  }
  if (Run({"lame", "--quiet", "--noreplaygain", wav, mp3}) != 0) {
    std::fprintf(stderr, "lame failed\n");
    std::exit(1);
  }
  std::filesystem::remove(wav);
  return mp3;
}

void BM_OpenToPlayable(benchmark::State& state) {
  const std::string& path = g_songs.at(int(state.range(0)));
  for (auto _ : state) {
    std::string error;
    const auto start = Clock::now();
    std::shared_ptr<engine::AudioClip> clip = engine::AudioClip::Open(path, &error);
    const auto playable = Clock::now();
    if (!clip) state.SkipWithError(error.c_str());
    state.SetIterationTime(std::chrono::duration<double>(playable - start).count());
    clip.reset();  // stops the background decode; not part of the measured time
  }
}
BENCHMARK(BM_OpenToPlayable)->Arg(60)->Arg(240)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OpenToFullyDecoded(benchmark::State& state) {
  const std::string& path = g_songs.at(int(state.range(0)));
  for (auto _ : state) {
    std::string error;
    std::shared_ptr<engine::AudioClip> clip = engine::AudioClip::Open(path, &error);
    if (!clip) state.SkipWithError(error.c_str());
    else clip->WaitUntilDecoded();
  }
}
BENCHMARK(BM_OpenToFullyDecoded)->Arg(60)->Arg(240)->Unit(benchmark::kMillisecond);

void BM_Mpg123DecodeToNull(benchmark::State& state) { audiobench::TimeMpg123(state, g_songs.at(int(state.range(0)))); }
BENCHMARK(BM_Mpg123DecodeToNull)->Arg(60)->Arg(240)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  engine::Log::SetEcho(false);
  std::string pattern = (std::filesystem::temp_directory_path() / "tiltrun-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  g_dir = pattern;
  for (int seconds : {60, 240}) g_songs[seconds] = MakeSong(seconds);

  // Peak memory of a process holding the 4-minute clip with its window filled.
  const long before = audiobench::MaxRssKb();
  {
    std::string error;
    auto clip = engine::AudioClip::Open(g_songs[240], &error);
    if (!clip) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    clip->WaitUntilDecoded();
    const long after = audiobench::MaxRssKb();
    std::printf("4-minute clip: %lld frames at %d Hz, %d channels (%.1f MB of PCM in all, %.1f MB held)\n",
                static_cast<long long>(clip->samples()), clip->frequency(), clip->channels(),
                double(clip->samples() * clip->channels() * 2) / 1e6, double(clip->pcmBytes()) / 1e6);
    std::printf("peak RSS: %.1f MB before opening, %.1f MB holding the clip\n\n", before / 1024.0, after / 1024.0);
  }

  audiobench::Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();

  auto get = [&](const std::string& prefix, int seconds) {
    for (const auto& [name, value] : collector.ms)
      if (name.rfind(prefix + "/" + std::to_string(seconds), 0) == 0) return value;
    return std::nan("");
  };
  const double p60 = get("BM_OpenToPlayable", 60), p240 = get("BM_OpenToPlayable", 240);
  const double f60 = get("BM_OpenToFullyDecoded", 60), f240 = get("BM_OpenToFullyDecoded", 240);
  const double m60 = get("BM_Mpg123DecodeToNull", 60), m240 = get("BM_Mpg123DecodeToNull", 240);
  std::printf("\n%-10s %18s %18s %22s %14s\n", "song", "playable (ms)", "window filled (ms)",
              "mpg123 -w /dev/null (ms)", "playable/mpg123");
  std::printf("%-10s %18.2f %18.2f %22.2f %14.3f\n", "1 minute", p60, f60, m60, p60 / m60);
  std::printf("%-10s %18.2f %18.2f %22.2f %14.3f\n", "4 minutes", p240, f240, m240, p240 / m240);
  std::printf("4-minute playable: %.2f ms (goal < 50 ms), %.0f%% of the 1-minute time (goal <= 120%%)\n", p240,
              100.0 * p240 / p60);
  std::printf("peak RSS of the process: %.1f MB\n", audiobench::MaxRssKb() / 1024.0);
  std::filesystem::remove_all(g_dir);
  return 0;
}
