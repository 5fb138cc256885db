// Underruns of a streamed song in a real window while the game runs:
//   xvfb-run -a env SDL_AUDIODRIVER=dummy build/audio_stream_bench [--seconds S] [--minutes M]
//       [--busy N] [--stalls N] [--stall-ms MS] [--seek-every S] [--far] [--info]
// The run's song is an M-minute MP3 (default 60, made by lame as song_memory_bench makes it),
// without its Info frame unless --info, so its length is counted by the clip's worker while the
// run loads. It loads through the game's own song loading from the data folder's cache, plays
// through SDL's audio (the dummy driver consumes audio on its own timer, in real time, as a card
// does) and the bot drives for S seconds of wall time (default 180). Meanwhile: every --seek-every
// seconds (default 5) the music jumps back 0.5 to 3.5 s, as a revive resumes a little before the
// crash, and the next time forward by as much again (--far: to anywhere in the song, where
// nothing is decoded: each such jump is heard as silence until the worker has moved its window
// there, which shows that the count sees what it should); the main thread sleeps MS ms (default 300)
// N times (default 4); and N threads (--busy, default 0) spin on the machine besides whatever
// else runs on it.
//
// Reports the underruns (output frames the mixer gave as silence because the song's worker had
// not decoded them yet; the goal is none), how far the decoded window reached ahead of the play
// position (the least the audio thread saw, and the spread of what each frame saw), and the time
// from the song load to its exact length. Ends with one JSON line.
#include <SDL2/SDL.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchData.h"
#include "bench/BenchSongs.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Application.h"
#include "engine/core/BuildPaths.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/host/SdlHost.h"
#include "game/base/Send.h"
#include "game/bot/RunBot.h"
#include "game/flow/GameStateCtrl.h"
#include "game/flow/Launch.h"
#include "game/songs/MusicCtrl.h"

namespace {

using Clock = std::chrono::steady_clock;

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 180;
  int minutes = 60;
  int busy = 0;
  int stalls = 4;
  int stallMs = 300;
  double seekEvery = 5;
  bool withInfo = false;
  bool far = false;
  for (int i = 1; i < argc; ++i) {
    const bool more = i + 1 < argc;
    if (!std::strcmp(argv[i], "--seconds") && more) seconds = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "--minutes") && more) minutes = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--busy") && more) busy = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--stalls") && more) stalls = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--stall-ms") && more) stallMs = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--seek-every") && more) seekEvery = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "--info")) withInfo = true;
    else if (!std::strcmp(argv[i], "--far")) far = true;
    else {
      std::fprintf(stderr, "audio_stream_bench: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  const std::filesystem::path song =
      withInfo ? benchsongs::Song(minutes) : benchsongs::WithoutInfo(benchsongs::Song(minutes));

  engine::Application::SetResourcesPath(std::string(TILTRUN_SOURCE_DIR) + "/assets/Resources");
  benchdata::TempDataFolder data("audio-stream-bench");
  if (!data.ok() || !benchdata::CacheMenuSong(data.path())) return 1;
  const std::string songName = "streambench";
  std::error_code ec;
  std::filesystem::create_symlink(std::filesystem::absolute(song), data.path() + "/" + songName + ".mp3", ec);
  if (ec) {
    std::fprintf(stderr, "audio_stream_bench: %s\n", ec.message().c_str());
    return 1;
  }
  engine::Random::InitState(5);
  engine::SceneManager::SetBuildScenes({"Scenes/Menu", "Scenes/Run"});
  if (!engine::SceneManager::LoadSceneNow(0)) return 1;

  // A note every 2.5 s over the part of the song that plays (and a little more).
  auto notes = std::make_shared<NoteList>();
  for (double t = 4; t < std::min(seconds + 60, minutes * 60.0 - 6); t += 2.5) {
    NoteData n;
    n.timeAppear = static_cast<float>(t);
    notes->push_back(n);
  }

  std::atomic<bool> stop{false};
  std::vector<std::thread> spinners;
  for (int i = 0; i < busy; ++i)
    spinners.emplace_back([&stop] {
      std::vector<uint64_t> scratch(1 << 20);  // 8 MiB: caches and memory busy too
      uint64_t x = 88172645463325252ull;
      while (!stop.load(std::memory_order_relaxed))
        for (size_t k = 0; k < scratch.size(); k += 8) {
          x ^= x << 13, x ^= x >> 7, x ^= x << 17;
          scratch[(x >> 20) % scratch.size()] += x;
        }
    });

  engine::ScriptedPointer finger;
  RunBot bot(finger, BotMode::pass);
  bool loading = false, started = false, failed = false;
  Clock::time_point loadStart, songStart;
  double lengthMs = NAN;
  std::shared_ptr<engine::AudioClip> clip;
  std::string device;
  int stallsDone = 0, seeks = 0;
  double nextSeek = seekEvery, lastBack = 0;
  std::vector<double> ahead;               // seconds decoded ahead of the play position, each frame
  engine::Mixer::Underruns atStart, last;  // the device's mixer, when the song started and now
  double wall = 0;
  double songAt = 0;  // the song's position at the last frame

  engine::SdlHostOptions o;
  o.beforeFrame = [&] {
    MusicCtrl* music = MusicCtrl::Instance();
    if (!loading && Launch::HasInstance() && Launch::Instance()->init) {
      // As the song list starts a run: the clip comes from the cache through the song loading,
      // which hands it over once its exact length is known, then the run scene loads.
      loading = true;
      loadStart = Clock::now();
      music->AbandonMenuMusic();
      music->Stop();
      music->LoadSong(
          songName,
          [&](std::shared_ptr<engine::AudioClip> c) {
            lengthMs = std::chrono::duration<double, std::milli>(Clock::now() - loadStart).count();
            clip = c;
            MusicCtrl::Instance()->OnLoadSongComplete(std::move(c));
            MusicCtrl::Instance()->noteDatas = notes;
            Send::SendMsg(SendType::InitScene, Send::EmptyObjs());
            engine::SceneManager::LoadScene(1);
          },
          [&] { failed = true; });
    }
    if (failed) engine::SdlHost::RequestQuit();
    if (!clip) return;
    bot.Step();
    engine::AudioSource* out = music->musicSoure.get();
    engine::AudioDevice* d = engine::AudioDevice::Current();
    if (!out || !d) return;
    if (!started) {
      if (!out->isPlaying()) return;
      started = true;
      songStart = Clock::now();
      device = d->description();
      atStart = d->mixer().underruns();
    }
    wall = std::chrono::duration<double>(Clock::now() - songStart).count();
    last = d->mixer().underruns();
    songAt = out->timeAsDouble();
    if (wall >= seconds || GameStateCtrl::Instance()->IsNotInGame()) {
      engine::SdlHost::RequestQuit();
      return;
    }
    if (out->isPlaying()) ahead.push_back(static_cast<double>(clip->fill().ahead) / clip->frequency());
    if (stallsDone < stalls && wall >= seconds * (stallsDone + 1.0) / (stalls + 1.0)) {
      ++stallsDone;
      SDL_Delay(static_cast<Uint32>(stallMs));
      return;
    }
    if (wall >= nextSeek && out->isPlaying()) {
      nextSeek += seekEvery;
      // Back by 0.5 to 3.5 s, then forward by as much the next time: the play position wanders
      // around the song's own pace.
      const double jump = seeks % 2 == 0 ? -(lastBack = 0.5 + 3.0 * engine::Random::value()) : lastBack;
      const double to = far ? (clip->lengthSeconds() - 10) * engine::Random::value() : out->timeAsDouble() + jump;
      out->SetTime(std::max(0.0, to));
      ++seeks;
    }
  };
  const int rc = engine::SdlHost::Run(o);
  stop = true;
  for (std::thread& t : spinners) t.join();
  if (rc != 0 || !started || !clip) {
    std::fprintf(stderr, "audio_stream_bench: the song did not play\n");
    return 1;
  }
  // The device is closed by now; its mixer's count was read at each frame.
  const engine::AudioClip::Fill fill = clip->fill();
  const int64_t underrunFrames = last.frames - atStart.frames;
  const int64_t underrunBlocks = last.blocks - atStart.blocks;
  const double rate = last.outputRate > 0 ? last.outputRate : 48000;
  const double mixed = static_cast<double>(last.framesMixed - atStart.framesMixed) / rate;
  const double least = fill.leastAhead < 0 ? NAN : static_cast<double>(fill.leastAhead) / clip->frequency();
  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  std::printf("device %s; song %s (%d min, %s Info frame), exact length %.0f s, known %.1f ms after the load began\n",
              device.c_str(), song.filename().c_str(), minutes, withInfo ? "with its" : "without an",
              clip->lengthSeconds(), lengthMs);
  std::printf(
      "played %.1f s of wall time (%.1f s mixed), %d jumps %s, %d stalls of %d ms, %d busy threads, "
      "load average %.1f\n",
      wall, mixed, seeks, far ? "far away" : "back and forth", stallsDone, stallMs, busy, load[0]);
  std::printf("the song was at %.1f s at the end; underruns: %lld frames (%.1f ms) in %lld blocks\n", songAt,
              static_cast<long long>(underrunFrames), 1000.0 * static_cast<double>(underrunFrames) / rate,
              static_cast<long long>(underrunBlocks));
  std::printf(
      "decoded ahead of the play position: least seen by the audio thread %.2f s; per frame min %.2f s, "
      "1st percentile %.2f s, median %.2f s (the window holds %.1f s ahead)\n",
      least, Percentile(ahead, 0), Percentile(ahead, 0.01), Percentile(ahead, 0.5),
      static_cast<double>(fill.window) / clip->frequency());
  std::printf(
      "{\"seconds\":%.1f,\"minutes\":%d,\"info_frame\":%s,\"busy\":%d,\"load\":%.1f,\"jumps\":%d,\"far\":%s,\"stalls\":"
      "%d,"
      "\"underrun_frames\":%lld,\"underrun_blocks\":%lld,\"least_ahead_s\":%.2f,\"median_ahead_s\":%.2f,"
      "\"length_known_ms\":%.1f}\n",
      wall, minutes, withInfo ? "true" : "false", busy, load[0], seeks, far ? "true" : "false", stallsDone,
      static_cast<long long>(underrunFrames), static_cast<long long>(underrunBlocks), least, Percentile(ahead, 0.5),
      lengthMs);
  return 0;
}
