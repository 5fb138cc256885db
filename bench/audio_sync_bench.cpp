// How well the song timeline keeps time with the music in a real window, over a whole song,
// with the main thread stalling now and then:
//   DISPLAY=:17 SDL_AUDIODRIVER=dummy build/audio_sync_bench [--seconds S] [--stalls N] [--stall-ms M]
// A silent song of S seconds (default 180) plays through SDL's audio (the dummy driver plays
// nothing but consumes audio on its own timer, as a sound card does), the bot drives, and the
// main thread sleeps M ms (default 300) N times (default 3) spread over the song.
//
// Every frame it compares where the music is with where the game's frame stands in the song
// (curTimeMusic plus the frame time since the last fixed step). "mixed" reads the song voice's
// mixed position, which every build has: it runs up to one buffer ahead of what is heard and
// moves in whole buffers, so it is averaged over each second, and reported as the change since
// the song's first second (the constant part is the buffer and the frame's own time). "heard"
// (builds with the audio clock) is the position the frame clock reads at each frame's start:
// the device's played position less its latency, compared exactly.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Application.h"
#include "engine/core/BuildPaths.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/host/SdlHost.h"
#include "game/bot/RunBot.h"
#include "game/flow/GameStateCtrl.h"
#include "game/flow/Launch.h"
#include "game/songs/MusicCtrl.h"
#include "game/songs/TimeCtrl.h"
#include "game/ui/WindowMgr.h"
#if __has_include("engine/audio/AudioClock.h")
#include "engine/audio/AudioClock.h"
#define HAVE_AUDIO_CLOCK 1
#endif

namespace {

struct Sample {
  double wall;   // seconds since the song started
  double mixed;  // voice's mixed position less the game's song time
  double heard;  // heard position less the game's song time (NaN without the audio clock)
};

double Mean(const std::vector<Sample>& s, double from, double to) {
  double sum = 0;
  int n = 0;
  for (const Sample& x : s)
    if (x.wall >= from && x.wall < to) sum += x.mixed, ++n;
  return n ? sum / n : NAN;
}

}  // namespace

int main(int argc, char** argv) {
  float length = 180.0f;
  int stalls = 3;
  int stallMs = 300;
  for (int i = 1; i + 1 < argc; ++i) {
    if (!std::strcmp(argv[i], "--seconds")) length = static_cast<float>(std::atof(argv[i + 1]));
    if (!std::strcmp(argv[i], "--stalls")) stalls = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--stall-ms")) stallMs = std::atoi(argv[i + 1]);
  }
  engine::Application::SetResourcesPath(std::string(TILTRUN_SOURCE_DIR) + "/assets/Resources");
  char dataDir[] = "/tmp/tiltrun-syncbench-XXXXXX";
  if (!mkdtemp(dataDir)) return 1;
  engine::Application::SetPersistentDataPath(dataDir);
  engine::Random::InitState(5);
  engine::SceneManager::SetBuildScenes({"Scenes/Menu", "Scenes/Run"});
  if (!engine::SceneManager::LoadSceneNow(0)) return 1;

  auto notes = std::make_shared<NoteList>();
  for (float t = 4; t < length - 6; t += 3) {
    NoteData n;
    n.timeAppear = t;
    notes->push_back(n);
  }
  engine::ScriptedPointer finger;
  RunBot bot(finger, BotMode::pass);
  bool begun = false, ended = false;
  Uint64 songStart = 0;
  int stallsDone = 0;
  std::vector<Sample> samples;
  std::string device;
  const double freq = static_cast<double>(SDL_GetPerformanceFrequency());

  engine::SdlHostOptions o;
  o.beforeFrame = [&] {
    if (!begun && Launch::HasInstance() && Launch::Instance()->init) {
      begun = true;
      StartRun(length, notes);
    }
    if (!begun) return;
    bot.Step();
    engine::AudioSource* music = MusicCtrl::Instance()->musicSoure.get();
    const bool inGame = !GameStateCtrl::Instance()->IsNotInGame();
    if (!music || !music->isPlaying() || !inGame) {
      if (songStart && (WindowMgr::Instance().IsOpen("UIWin") || !music->isPlaying())) ended = true;
      if (ended) engine::SdlHost::RequestQuit();
      return;
    }
    const Uint64 now = SDL_GetPerformanceCounter();
    if (!songStart) {
      songStart = now;
      if (engine::AudioDevice* d = engine::AudioDevice::Current()) device = d->description();
    }
    const double wall = static_cast<double>(now - songStart) / freq;
    if (stallsDone < stalls && wall >= length * (stallsDone + 1.0) / (stalls + 1.0)) {
      ++stallsDone;
      SDL_Delay(static_cast<Uint32>(stallMs));
      return;
    }
    const int64_t frame = engine::Time::frameTicks();
    const int64_t sinceStep = frame % engine::Time::fixedDeltaTicks();
    const double gameSong = TimeCtrl::Instance()->curTimeMusic + engine::Time::TicksToSeconds(sinceStep);
    Sample s{wall, music->timeAsDouble() - gameSong, NAN};
#ifdef HAVE_AUDIO_CLOCK
    const engine::AudioClockFrame& f = engine::AudioClock::frame();
    if (f.playing && f.frameTicks == frame) s.heard = f.heard - engine::AudioClock::offset() - gameSong;
#endif
    samples.push_back(s);
  };
  if (engine::SdlHost::Run(o) != 0 || samples.empty()) {
    std::fprintf(stderr, "audio_sync_bench: the song did not play\n");
    return 1;
  }
  const double played = samples.back().wall;
  const double base = Mean(samples, 0.5, 1.5);
  double worstMixed = 0;
  for (double t = 0.5; t + 1 <= played; t += 0.25)
    worstMixed = std::max(worstMixed, std::abs(Mean(samples, t, t + 1) - base));
  const double endMixed = Mean(samples, played - 1, played + 1) - base;
  std::printf("device %s, song %.0f s played in %.1f s of wall time, %d stalls of %d ms, %zu frames\n", device.c_str(),
              length, played, stalls, stallMs, samples.size());
  std::printf("mixed: largest change of sync during the song (1 s means) %.1f ms, at its end %+.1f ms\n",
              1000 * worstMixed, 1000 * endMixed);
  double worstHeard = 0, worstCalm = 0, endHeard = NAN;
  int heardCount = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    if (std::isnan(samples[i].heard)) continue;
    ++heardCount;
    worstHeard = std::max(worstHeard, std::abs(samples[i].heard));
    bool nearStall = false;
    for (int k = 1; k <= stalls; ++k) {
      const double at = length * k / (stalls + 1.0);
      nearStall |= samples[i].wall >= at && samples[i].wall < at + 1.5;
    }
    if (!nearStall && samples[i].wall > 1) worstCalm = std::max(worstCalm, std::abs(samples[i].heard));
    endHeard = samples[i].heard;
  }
  if (heardCount)
    std::printf(
        "heard: largest difference during the song %.1f ms (%.1f ms away from the stalls' catch-up), at its end "
        "%+.1f ms\n",
        1000 * worstHeard, 1000 * worstCalm, 1000 * endHeard);
  return 0;
}
