#include "app/PlayCommand.h"

#ifdef TILTRUN_AUDIO_NOTES
#include "game/audionotes/AudioNotes.h"
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Options.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/host/HeadlessHost.h"
#include "engine/io/Prefs.h"
#include "engine/net/WebRequest.h"
#include "game/base/Send.h"
#include "game/bot/RunBot.h"
#include "game/data/DataMgr.h"
#include "game/flow/GameManager.h"
#include "game/flow/GameStateCtrl.h"
#include "game/flow/Launch.h"
#include "game/notes/NoteFilter.h"
#include "game/run/PathFollower.h"
#include "game/run/RunMath.h"
#include "game/services/ads/IVideoAds.h"
#include "game/services/core/Bootstrap.h"
#include "game/songs/CatalogUrl.h"
#include "game/songs/MusicCtrl.h"
#include "game/songs/SongFileName.h"
#include "game/songs/TimeCtrl.h"
#include "game/songs/TimingMeter.h"
#include "game/tables/RefSong.h"
#include "game/ui/AdCtrl.h"
#include "game/ui/Stars.h"
#include "game/ui/UIMain.h"
#include "game/ui/UIWin.h"
#include "game/ui/WindowMgr.h"

namespace {

// Drives one song through the download, load and start steps the song list takes, with
// file:// links to the two files given on the command line.
class SongStarter {
 public:
  bool failed = false;
  bool started = false;
  // What the start waits for, for the message when it never comes.
  const char* stage = "starting the game";
  // Between Begin and the start: waiting for downloads and the clip, outside the game's clock.
  bool fetching() const { return begun_ && !started && !failed; }

  // `songId`: the song table's index, or -1 for files from the command line.
  void Begin(std::string name, std::string audioLink, std::string notesLink, int songId = -1) {
    songId_ = songId;
    begun_ = true;
    name_ = std::move(name);
    audioLink_ = std::move(audioLink);
    notesLink_ = std::move(notesLink);
    MusicCtrl* m = MusicCtrl::Instance();
    m->Stop();
    stage = "downloading the song";
    m->songDlState = m->binDlState = DlState::Progress;
    m->DownLoadSong(
        audioLink_, name_, [this] { OnDownloaded(true); }, [this] { Fail("audio download"); });
    m->DownLoadBin(
        notesLink_, name_, [this] { OnDownloaded(false); }, [this] { Fail("note download"); });
  }

 private:
  void OnDownloaded(bool audio) {
    MusicCtrl* m = MusicCtrl::Instance();
    (audio ? m->songDlState : m->binDlState) = DlState::Success;
    if (m->songDlState != DlState::Success || m->binDlState != DlState::Success || loading_) return;
    loading_ = true;
    stage = "loading the song";
    // As the song list does: a song whose files are in is unlocked from now on.
    if (songId_ >= 0 && !m->IsActive(songId_)) DataMgr::Instance().AddSong(songId_);
    m->songLoadState = m->binLoadState = DlState::Progress;
    m->LoadBin(
        name_,
        [this](const std::vector<std::uint8_t>& bytes) {
          MusicCtrl::Instance()->OnLoadBinComplete(bytes);
          if (MusicCtrl::Instance()->songLoadState == DlState::Success) Go();
        },
        [this] { Fail("note file load"); });
    m->LoadSong(
        name_,
        [this](std::shared_ptr<engine::AudioClip> clip) {
          MusicCtrl::Instance()->OnLoadSongComplete(std::move(clip));
          if (MusicCtrl::Instance()->binLoadState == DlState::Success) Go();
        },
        [this] { Fail("audio load"); });
  }
  void Go() {
    if (started) return;
    started = true;
    // The result window stores a song's grade and best score where the song list keeps them: a
    // song of the table is the list's current song. Files from the command line store nothing.
    if (UIMain* list = UIMain::Instance()) {
      list->curIndex = songId_;
      list->curSongName = name_;
      list->curSongData = songId_ >= 0 ? DataMgr::Instance().GetSong(songId_) : std::nullopt;
    }
    WindowMgr::Instance().CloseWindow<UIMain>();
    Send::SendMsg(SendType::InitScene, Send::EmptyObjs());
    engine::SceneManager::LoadScene(1);
  }
  void Fail(const char* what) {
    if (failed) return;
    engine::Log::Error(std::string("play: the ") + what + " of " + name_ + " failed; the run cannot start");
    failed = true;
  }
  std::string name_, audioLink_, notesLink_;
  int songId_ = -1;
  bool loading_ = false;
  bool begun_ = false;
};

// Whether two files hold the same bytes (false when either cannot be read).
bool SameBytes(const std::string& a, const std::string& b) {
  std::error_code ec1, ec2;
  const auto sizeA = std::filesystem::file_size(a, ec1);
  const auto sizeB = std::filesystem::file_size(b, ec2);
  if (ec1 || ec2 || sizeA != sizeB) return false;
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  if (!fa || !fb) return false;
  std::vector<char> bufA(1 << 16), bufB(1 << 16);
  while (fa && fb) {
    fa.read(bufA.data(), static_cast<std::streamsize>(bufA.size()));
    fb.read(bufB.data(), static_cast<std::streamsize>(bufB.size()));
    if (fa.gcount() != fb.gcount() || std::memcmp(bufA.data(), bufB.data(), static_cast<size_t>(fa.gcount())) != 0)
      return false;
  }
  return fa.eof() && fb.eof();
}

// Files from the command line go through the cache like a download, under the audio file's stem.
// A stem that names a song of the table gets "-file" added, so the files never stand in for that
// song's cached ones in the song list. A cached copy that is not the same bytes as the file given
// (another file of that name, or the file changed since) is removed first: the run always plays
// the files it was given.
std::string CacheNameForFiles(std::string stem, const std::string& mp3, const std::string& mid) {
  auto namesTableSong = [](const std::string& name) {
    for (const auto& [index, row] : RefSong::cacheMap) {
      if (row && row->Name == name) return true;
    }
    return false;
  };
  while (namesTableSong(stem)) stem += "-file";
  for (const auto& [given, extension] : {std::pair{mp3, ".mp3"}, std::pair{mid, ".bin"}}) {
    const std::string cached = SongCachePath(stem, extension);
    std::error_code ec;
    if (std::filesystem::exists(cached, ec) && !SameBytes(given, cached)) {
      engine::Log::Info("play: " + cached + " is not " + given + "; it is fetched again");
      std::filesystem::remove(cached, ec);
    }
  }
  return stem;
}

std::string FileUrl(const std::string& path) {
  std::error_code ec;
  return "file://" + std::filesystem::absolute(path, ec).string();
}

#ifdef TILTRUN_AUDIO_NOTES
// The notes of `mp3` found in its audio, as a file the song pipeline loads like a note file: the
// result kept beside the song, or, where the song's folder cannot be written, a copy in the
// temporary folder.
bool NotesFromAudio(const std::string& mp3, std::string& notesPath, std::string& error) {
  audionotes::AudioNotes result;
  bool cached = false;
  if (!audionotes::NotesForMp3(mp3, result, error, &cached)) return false;
  if (!result.warning.empty()) engine::Log::Warning("play: " + result.warning);
  engine::Log::Info("play: " + std::to_string(result.notes.size()) + " notes found in " + mp3 +
                    (cached ? " (kept result)" : ""));
  notesPath = audionotes::CachePathFor(mp3);
  std::error_code ec;
  if (std::filesystem::exists(notesPath, ec)) return true;
  audionotes::FileKey key;
  if (!audionotes::KeyOfFile(mp3, key, error)) return false;
  notesPath =
      (std::filesystem::temp_directory_path(ec) / ("tiltrun-" + audionotes::ContentHash(key) + ".notes")).string();
  return audionotes::WriteCache(notesPath, key, result, error);
}
#endif

}  // namespace

int RunPlayCommand(int argc, char** argv) {
  Options opt;
  if (!ParseOptions(argc, argv, 1, &opt, true)) return 2;
  bool fromFiles = !opt.mp3.empty() || !opt.mid.empty();
  if (fromFiles == (opt.song >= 0) || (fromFiles && opt.mp3.empty())) {
    std::fprintf(stderr, "tiltrun play: needs --mp3 FILE [--mid FILE], or --song N\n");
    return 2;
  }
  if (fromFiles && opt.mid.empty()) {
#ifdef TILTRUN_AUDIO_NOTES
    // No note file: the notes are found in the audio (or taken from the result kept beside it).
    std::string notes, error;
    if (!NotesFromAudio(opt.mp3, notes, error)) {
      std::fprintf(stderr, "tiltrun play: %s\n", error.c_str());
      return 1;
    }
    opt.mid = notes;
#else
    std::fprintf(stderr, "tiltrun play: this build cannot find notes in audio; give --mid FILE\n");
    return 2;
#endif
  }
  std::string name, audioLink, notesLink;
  if (fromFiles) {
    for (const std::string* f : {&opt.mp3, &opt.mid}) {
      std::error_code ec;
      if (!std::filesystem::is_regular_file(*f, ec)) {
        std::fprintf(stderr, "tiltrun play: no file %s\n", f->c_str());
        return 1;
      }
    }
    name = std::filesystem::path(opt.mp3).stem().string();
    audioLink = FileUrl(opt.mp3);
    notesLink = FileUrl(opt.mid);
    std::string why;
    if (!IsSafeSongName(name, &why)) {
      std::fprintf(stderr, "tiltrun play: %s cannot name a song: %s\n", name.c_str(), why.c_str());
      return 1;
    }
  }
  // Headless, somebody has to play: the bot does unless told otherwise.
  bool headless = opt.headless || (!HaveDisplay() && opt.screenshot.empty());
  if (headless && !opt.autoplaySet) opt.autoplay = "pass";
  if (!BootGame(opt)) return 1;
  const GameShutdown shutdown;

  BotMode mode = BotMode::pass;
  ParseBotMode(opt.autoplay == "pass" ? "" : opt.autoplay, mode);
  engine::ScriptedPointer finger;
  std::unique_ptr<RunBot> bot;
  if (!opt.autoplay.empty()) bot = std::make_unique<RunBot>(finger, mode);

  SongStarter starter;
  bool begun = false;
  // A locked song is unlocked with a rewarded video first, as in the song list. The player taps
  // it once the list is up; give the advert network a few seconds to have a video.
  bool unlockAsked = false;
  int64_t lockedSince = -1;
  // The most obstacles the road held at once: all of them, right after placement.
  size_t obstacles = 0;
  TimingMeter timing;  // audioTime and maxSyncError of the play line
  // Gaps in the sound from the first tap on: the device's own and the song's decoding's.
  // Of those, the stretches where the song was not decoded in time: the game's own, whatever the device.
  int64_t underrunsAtTap = -1, underruns = 0, undecodedAtTap = 0, undecoded = 0;
  auto beforeFrame = [&] {
    timing.Sample();
    if (engine::AudioDevice* device = engine::AudioDevice::Current()) {
      const int64_t count = device->heardGaps();
      const int64_t blocks = device->realTime() ? device->mixer().underruns().blocks : 0;
      if (underrunsAtTap < 0 && GameStateCtrl::HasInstance() && !GameStateCtrl::Instance()->IsNotInGame()) {
        underrunsAtTap = count;
        undecodedAtTap = blocks;
      }
      if (underrunsAtTap >= 0) {
        underruns = count - underrunsAtTap;
        undecoded = blocks - undecodedAtTap;
      }
    }
    if (!begun && Launch::HasInstance() && Launch::Instance()->init) {
      begun = true;
      if (!fromFiles) {
        // A song of the table, fetched from its link as the song list fetches it.
        const auto* row = RefSong::cacheMap.Find(static_cast<int>(opt.song));
        if (!row || !*row) {
          engine::Log::Error("play: the song table has no song " + std::to_string(opt.song));
          starter.failed = true;
          return;
        }
        name = (*row)->Name;
        audioLink = (*row)->Link;
        notesLink = NotesLink(audioLink);
      }
      if (fromFiles) starter.Begin(CacheNameForFiles(name, opt.mp3, opt.mid), audioLink, notesLink);
      else if (MusicCtrl::Instance()->IsActive(static_cast<int>(opt.song)))
        starter.Begin(name, audioLink, notesLink, static_cast<int>(opt.song));
      else lockedSince = engine::Time::frameCount();
    }
    if (lockedSince >= 0 && !unlockAsked) {
      IVideoAds* video = Bootstrap::GetService<IVideoAds>();
      bool ready = video && video->RewardedVideoAvailability();
      if (ready || engine::Time::frameCount() - lockedSince > 3 * 60) {
        unlockAsked = true;
        int id = static_cast<int>(opt.song);
        AdCtrl::SetAdsContext("unlocksong", "play", id, name);
        AdCtrl::Instance()->ShowVideoAds(
            [&starter, &name, &audioLink, &notesLink, id] {
              engine::Log::Info("play: song " + std::to_string(id) + " unlocked by a rewarded video");
              starter.Begin(name, audioLink, notesLink, id);
            },
            [&starter, id] {
              engine::Log::Error("play: song " + std::to_string(id) + " is locked and no rewarded video was watched");
              starter.failed = true;
            });
      }
    }
    if (GameManager::HasInstance() && GameManager::Instance()->_player)
      obstacles = std::max(obstacles, GameManager::Instance()->_player->_listObs.size());
    if (bot && starter.started) bot->Step();
  };
  // Headless with no --frames, a run may last as long as its song needs: twice the song (a
  // revive offer and advert included) and a minute, counted from the start, whatever its length.
  int64_t startedAtFrame = -1;
  bool overran = false;
  auto done = [&] {
    if (starter.failed || WindowMgr::Instance().IsOpen("UIWin")) return true;
    if (opt.frames >= 0 || !starter.started) return false;
    if (startedAtFrame < 0) startedAtFrame = engine::Time::frameCount();
    const double budget = (2.0 * MusicCtrl::Instance()->GetLength() + 60.0) * 60.0;
    overran = engine::Time::frameCount() - startedAtFrame > static_cast<int64_t>(budget);
    return overran;
  };
  // Until the run starts the game waits for the downloads and the clip, in wall-clock time. The
  // web limits end a download that stops moving; this only catches a start that waits with
  // nothing in flight at all, which would be a fault of the game.
  const engine::WebLimits& limits = engine::WebRequest::DefaultLimits();
  const auto idleLimit = std::chrono::milliseconds(limits.connectTimeoutMs + limits.stallTimeoutMs);
  auto lastActivity = std::chrono::steady_clock::now();
  auto waiting = [&] {
    if (!starter.fetching()) return false;
    const auto now = std::chrono::steady_clock::now();
    if (engine::WebRequest::ActiveCount() > 0) lastActivity = now;
    else if (now - lastActivity > idleLimit) {
      engine::Log::Error(std::string("play: nothing happened for a while ") + starter.stage + "; the run cannot start");
      starter.failed = true;
      return false;
    }
    return true;
  };
  // The run's own budget (above) ends it; this only bounds a game that never starts one.
  int rc = RunFrames(opt, 60L * 60 * 60 * 24, beforeFrame, done, waiting);
  if (!StoreBeforeExit()) rc = 1;
  if (starter.failed) return 1;
  if (overran) {
    engine::Log::Error("play: the run did not end within twice the song's length and a minute");
    rc = 1;
  }
  if (!starter.started) {
    engine::Log::Error(std::string("play: the run did not start: still ") + starter.stage + " after " +
                       std::to_string(engine::Time::frameCount()) + " frames");
    return 1;
  }

  PathFollower* player = GameManager::HasInstance() ? GameManager::Instance()->_player.get() : nullptr;
  float length = MusicCtrl::Instance()->GetLength();
  float t = TimeCtrl::Instance()->curTimeMusic;
  // The score as the result window showed it, and the song's best after the run.
  UIWin* win = WindowMgr::Instance().IsOpen("UIWin") ? UIWin::Instance() : nullptr;
  const int score = player ? player->runScore.total() : 0;
  const int bestScore = win ? win->bestScore : score;
  // Whether the song's record holds this run's grade: false while a better one still waits to be
  // stored (a full disk, a read-only folder).
  const bool stored = UIMain::Instance() && !DataMgr::Instance().IsPending(UIMain::Instance()->curIndex);
  // Song time of the first obstacle on the road (-1 without any).
  const NoteList& notes = *MusicCtrl::Instance()->noteDatas;
  const ObstacleSpan span = ObstacleNotes(notes);
  const double firstObstacle = span.first < span.end ? notes[span.first].timeAppear : -1.0;
  std::printf(
      "{\"song\":\"%s\",\"length\":%.6f,\"notes\":%zu,\"obstacles\":%zu,\"crashes\":%d,\"revives\":%d,"
      "\"finished\":%s,\"curTimeMusic\":%.6f,\"stars\":%d,\"score\":%d,\"bestScore\":%d,\"stored\":%s,"
      "\"firstObstacle\":%.6f,\"audioTime\":%.6f,\"maxSyncError\":%.6f,\"underruns\":%lld,\"undecoded\":%lld}\n",
      name.c_str(), length, MusicCtrl::Instance()->noteDatas->size(), obstacles, player ? player->countLose : 0,
      bot ? bot->revives : 0, player && player->isFinish ? "true" : "false", t, StarsFor(t, length), score, bestScore,
      stored ? "true" : "false", firstObstacle, timing.audioTime(), timing.maxSyncError(),
      static_cast<long long>(underruns), static_cast<long long>(undecoded));
  return rc;
}
