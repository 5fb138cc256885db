// Where the song timeline stands against the music a listener hears, measured on the sound
// itself: a run in a real window plays a click track through SDL into a PulseAudio sink while
// parec records the sink's monitor, and each click found in the recording says which moment of
// the song was heard when.
//   DISPLAY=:17 SDL_AUDIODRIVER=pulseaudio PULSE_SERVER=... build/audio_heard_bench
//     [--seconds S] [--busy N] [--monitor SOURCE] [--runs R]
// The song (S seconds, default 20) is a click every 100 ms and more (each gap 1 ms longer than
// the last), the first at its very start. The
// bot taps to start and drives (the sound effects are switched off); N busy threads (default 0) load the machine
// meanwhile (run the bench under taskset to pin it and them). Recorded moments are put on the steady clock by the
// earliest arrival of parec's data (each read is stamped; the lower envelope of arrival time
// less samples received is the recording's start). Prints, per run:
//   tap-to-heard: from the frame that saw the tap to the song's first click in the recording;
//   timeline-minus-heard: each frame's song position (curTimeMusic plus the frame time since its
//   last fixed step) less the song position heard at the moment the frame clock read the
//   device, from the first heard click to the end (median, 5th and 95th percentiles, worst);
//   reading-minus-heard: the frame clock's own estimate of the heard position less the same;
//   and the gaps (underruns) the game counted.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioClock.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Application.h"
#include "engine/core/BuildPaths.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/host/HeadlessHost.h"
#include "engine/host/SdlHost.h"
#include "game/base/Send.h"
#include "game/bot/RunBot.h"
#include "game/flow/GameStateCtrl.h"
#include "game/flow/Launch.h"
#include "game/songs/MusicCtrl.h"
#include "game/songs/TimeCtrl.h"
#include "game/ui/WindowMgr.h"

#ifndef GAPS
#define GAPS(u) ((u).gaps + (u).blocks)
#endif

namespace {

constexpr int kRate = 48000;

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// parec on the monitor, its samples stamped as they arrive.
class Recorder {
 public:
  explicit Recorder(const std::string& source) {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    std::string dev = "--device=" + source;
    const char* argv[] = {"parec",     "--raw", "--format=s16le", "--rate=48000", "--channels=1", "--latency-msec=2",
                          dev.c_str(), nullptr};
    if (posix_spawnp(&pid_, "parec", &fa, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    fd_ = fds[0];
    reader_ = std::thread([this] {
      int16_t buf[1024];
      for (;;) {
        const ssize_t n = read(fd_, buf, sizeof buf);
        if (n <= 0) break;
        const double t = Now();
        std::lock_guard<std::mutex> lock(mutex_);
        samples_.insert(samples_.end(), buf, buf + n / 2);
        // The last sample received arrived by t: sample 0 arrived by t - count / rate.
        start_ = std::min(start_, t - static_cast<double>(samples_.size()) / kRate);
      }
    });
  }
  ~Recorder() { Stop(); }
  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    if (reader_.joinable()) reader_.join();
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  bool started() const { return pid_ > 0; }
  std::vector<int16_t> samples;
  double start = 0;
  void Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    samples = samples_;
    start = start_;
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::vector<int16_t> samples_;
  double start_ = 1e300;
};

// The click track: clicks of 1 ms at song times `at`, the k-th gap 100 + k ms long, so that the
// gap after a click found in the recording says which click it is.
std::shared_ptr<engine::AudioClip> ClickTrack(double seconds, std::vector<double>* at) {
  std::vector<int16_t> pcm(static_cast<size_t>(seconds * kRate), 0);
  for (double t = 0; t < seconds - 0.3; t += 0.100 + 0.001 * static_cast<double>(at->size() - 1)) {
    at->push_back(t);
    const size_t from = static_cast<size_t>(std::llround(t * kRate));
    for (size_t i = 0; i < 48 && from + i < pcm.size(); ++i) pcm[from + i] = i % 2 ? -24000 : 24000;
  }
  return engine::AudioClip::FromSamples("clicks", kRate, 1, std::move(pcm));
}

// Recording indices where a click begins: a loud sample after 20 ms of quiet.
std::vector<size_t> FindClicks(const std::vector<int16_t>& rec) {
  std::vector<size_t> out;
  size_t quiet = 0;
  for (size_t i = 0; i < rec.size(); ++i) {
    if (std::abs(rec[i]) > 8000) {
      if (quiet >= kRate / 50) out.push_back(i);
      quiet = 0;
    } else {
      ++quiet;
    }
  }
  return out;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(std::min<double>(v.size() - 1, std::floor(p * (v.size() - 1) + 0.5)))];
}

struct FrameRecord {
  double readAt;   // steady-clock seconds the frame clock read the device
  double song;     // the frame's song position
  double reading;  // the frame clock's heard position, offset taken off
};

}  // namespace

int main(int argc, char** argv) {
  double seconds = 20;
  int busy = 0, runs = 1;
  std::string monitor = "tiltrun.monitor";
  for (int i = 1; i + 1 < argc; ++i) {
    if (!std::strcmp(argv[i], "--seconds")) seconds = std::atof(argv[i + 1]);
    if (!std::strcmp(argv[i], "--busy")) busy = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--monitor")) monitor = argv[i + 1];
    if (!std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[i + 1]);
  }
  std::atomic<bool> stopBusy{false};
  std::vector<std::thread> loops;
  for (int i = 0; i < busy; ++i)
    loops.emplace_back([&] {
      volatile uint64_t x = 0;
      while (!stopBusy.load(std::memory_order_relaxed)) x = x + 1;
    });

  engine::Application::SetResourcesPath(std::string(TILTRUN_SOURCE_DIR) + "/assets/Resources");
  char dataDir[] = "/tmp/tiltrun-heardbench-XXXXXX";
  if (!mkdtemp(dataDir)) return 1;
  engine::Application::SetPersistentDataPath(dataDir);
  engine::Random::InitState(5);
  engine::SceneManager::SetBuildScenes({"Scenes/Menu", "Scenes/Run"});
  if (!engine::SceneManager::LoadSceneNow(0)) return 1;

  for (int run = 0; run < runs; ++run) {
    std::vector<double> clicksAt;
    std::shared_ptr<engine::AudioClip> clip = ClickTrack(seconds, &clicksAt);
    auto notes = std::make_shared<NoteList>();
    for (double t = 3; t < seconds - 3; t += 2.5) {
      NoteData n;
      n.timeAppear = static_cast<float>(t);
      notes->push_back(n);
    }
    Recorder rec(monitor);
    if (!rec.started()) {
      std::fprintf(stderr, "audio_heard_bench: parec did not start\n");
      return 1;
    }
    engine::ScriptedPointer finger;
    RunBot bot(finger, BotMode::pass);
    bool begun = false, ended = false;
    double tapAt = -1;
    int64_t gapsAtTap = 0, gaps = 0;
    std::vector<FrameRecord> frames;
    int64_t framesSeen = 0;
    double readySince = -1;
    engine::SdlHostOptions o;
    o.beforeFrame = [&] {
      ++framesSeen;
      if (!begun && Launch::HasInstance() && Launch::Instance()->init && framesSeen > 30) {
        begun = true;
        MusicCtrl* music = MusicCtrl::Instance();
        music->SetIsSoundOn(false);  // the recording holds the song's clicks alone
        music->AbandonMenuMusic();
        music->Stop();
        music->OnLoadSongComplete(clip);
        music->noteDatas = notes;
        Send::SendMsg(SendType::InitScene, Send::EmptyObjs());
        engine::SceneManager::LoadScene(1);
      }
      if (!begun) return;
      const bool ready = GameStateCtrl::Instance()->gamePhase() == GamePhase::Ready;
      engine::AudioSource* music = MusicCtrl::Instance()->musicSoure.get();
      const bool inGame = !GameStateCtrl::Instance()->IsNotInGame();
      // The reading of the frame that just ran.
      const engine::AudioClockFrame& f = engine::AudioClock::frame();
      if (tapAt >= 0 && inGame && f.playing && f.frameTicks == engine::Time::frameTicks()) {
        const double song = TimeCtrl::Instance()->curTimeMusic +
                            engine::Time::TicksToSeconds(engine::Time::frameTicks() - engine::Time::fixedTicks());
        frames.push_back({f.readAt, song, f.heard - engine::AudioClock::offset()});
      }
      if (engine::AudioDevice* d = engine::AudioDevice::Current()) {
        const int64_t count = GAPS(d->mixer().underruns());
        if (tapAt < 0) gapsAtTap = count;
        gaps = count - gapsAtTap;
      }
      if (tapAt < 0) {
        // A second after the run is placed the bot's first tap comes.
        if (!ready) return;
        if (readySince < 0) readySince = Now();
        if (Now() - readySince < 1.0) return;
      }
      const bool wasDown = finger.pressed();
      bot.Step();
      if (tapAt < 0 && finger.pressed() && !wasDown) tapAt = Now();
      // The run is over when the song has ended (or a crash stopped it).
      if (tapAt >= 0 && Now() - tapAt > 2 && (!music || !music->isPlaying())) ended = true;
      if (ended) engine::SdlHost::RequestQuit();
    };
    const int rc = engine::SdlHost::Run(o);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    rec.Stop();
    rec.Take();
    if (rc != 0) return rc;
    const std::vector<size_t> found = FindClicks(rec.samples);
    // The song's clicks are the last clicks.size() found (the menu may have clicked nothing).
    if (found.size() < clicksAt.size() / 2) {
      int16_t loudest = 0;
      for (int16_t x : rec.samples) loudest = std::max<int16_t>(loudest, static_cast<int16_t>(std::abs(x)));
      std::fprintf(
          stderr, "audio_heard_bench: %zu clicks in %.1f s recorded (loudest %d) of %zu; %zu frames after the tap\n",
          found.size(), static_cast<double>(rec.samples.size()) / kRate, loudest, clicksAt.size(), frames.size());
      return 1;
    }
    // Which click each one found is: the gap to the next one found says it, when the gap after
    // that says the next click (a click lost, or a gap in the sound between them, says nothing).
    auto which = [&](size_t i) -> long {
      if (i + 1 >= found.size()) return -1;
      const double gap = static_cast<double>(found[i + 1] - found[i]) / kRate;
      const long k = std::lround((gap - 0.100) / 0.001);
      if (k < 0 || k + 1 >= static_cast<long>(clicksAt.size())) return -1;
      return std::abs(gap - (clicksAt[k + 1] - clicksAt[k])) < 0.0003 ? k : -1;
    };
    std::vector<std::pair<double, double>> heardAt;  // (steady-clock time, song time)
    double firstHeard = NAN;
    for (size_t i = 0; i < found.size(); ++i) {
      const long k = which(i);
      if (k < 0 || (i + 1 < found.size() && which(i + 1) >= 0 && which(i + 1) != k + 1)) continue;
      const double at = rec.start + static_cast<double>(found[i]) / kRate;
      if (k == 0) firstHeard = at;
      heardAt.push_back({at, clicksAt[static_cast<size_t>(k)]});
    }
    const size_t n = heardAt.size();
    if (n < clicksAt.size() / 2) {
      std::fprintf(stderr, "audio_heard_bench: only %zu of %zu clicks told apart\n", n, clicksAt.size());
      return 1;
    }
    auto songHeardAt = [&](double t) {
      auto it = std::upper_bound(heardAt.begin(), heardAt.end(), t,
                                 [](double x, const std::pair<double, double>& c) { return x < c.first; });
      if (it == heardAt.begin()) return static_cast<double>(NAN);
      --it;
      // Only near a click told apart: a gap in the sound between two would be read as music.
      if (t - it->first > 0.25) return static_cast<double>(NAN);
      return it->second + (t - it->first);
    };
    std::vector<double> timeline, reading;
    double worst = 0;
    for (const FrameRecord& f : frames) {
      if (!(f.readAt >= heardAt.front().first)) continue;
      const double h = songHeardAt(f.readAt);
      if (std::isnan(h)) continue;
      timeline.push_back(f.song - h);
      reading.push_back(f.reading - h);
      worst = std::max(worst, std::abs(f.song - h));
    }
    std::printf(
        "run %d: %s, %d busy threads, %zu of %zu clicks heard; tap-to-heard %.1f ms; "
        "timeline-minus-heard median %+.1f ms (5%% %+.1f, 95%% %+.1f, worst |%.1f|) over %zu frames; "
        "reading-minus-heard median %+.1f ms; underruns %lld\n",
        run + 1, engine::AudioDevice::Current() ? "window" : "window", busy, n, clicksAt.size(),
        1000 * (firstHeard - tapAt), 1000 * Percentile(timeline, 0.5), 1000 * Percentile(timeline, 0.05),
        1000 * Percentile(timeline, 0.95), 1000 * worst, timeline.size(), 1000 * Percentile(reading, 0.5),
        static_cast<long long>(gaps));
    std::fflush(stdout);
  }
  stopBusy = true;
  for (auto& t : loops) t.join();
  return 0;
}
