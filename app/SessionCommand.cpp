#include "app/SessionCommand.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/Options.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/host/HeadlessHost.h"
#include "engine/host/SdlFingerMirror.h"
#include "engine/host/SdlHost.h"
#include "engine/io/Prefs.h"
#include "engine/render/Screen.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/bot/RunBot.h"
#include "game/data/DataMgr.h"
#include "game/flow/GameManager.h"
#include "game/flow/GameStateCtrl.h"
#include "game/run/PathFollower.h"
#include "game/songs/MusicCtrl.h"
#include "game/songs/TimeCtrl.h"
#include "game/ui/UIMain.h"
#include "game/ui/UiTapper.h"
#include "game/ui/WindowMgr.h"
#include "sdk/ads/AdMediation.h"
#include "sdk/ads/LocalAdMediation.h"

using engine::GameObject;
using engine::Vec2;

namespace {

const char* PhaseName(GamePhase p) {
  switch (p) {
    case GamePhase::None:
      return "None";
    case GamePhase::Ready:
      return "Ready";
    case GamePhase::Phase1:
      return "Phase1";
    case GamePhase::Phase2:
      return "Phase2";
    case GamePhase::Win:
      return "Win";
    case GamePhase::Revive:
      return "Revive";
    case GamePhase::GameOver:
      return "GameOver";
  }
  return "?";
}

GameObject* OpenWindowObject(const char* name) {
  WindowMgr& wm = WindowMgr::Instance();
  if (!wm.IsOpen(name)) return nullptr;
  BaseWindow* w = wm.GetWindow(name);
  return w && w->hasOpen ? w->gameObject() : nullptr;
}

std::string LabelText(GameObject* root, const char* path) {
  GameObject* go = FindActive(root, path);
  auto* t = go ? go->GetComponent<engine::Text>() : nullptr;
  return t ? t->text : std::string();
}

// The whole number a label ends with ("Best: 1240", "1240"); 0 when it ends with none.
int TrailingNumber(const std::string& text) {
  size_t end = text.size(), begin = end;
  while (begin > 0 && text[begin - 1] >= '0' && text[begin - 1] <= '9') --begin;
  return begin == end ? 0 : std::atoi(text.c_str() + begin);
}

int ActiveChildren(GameObject* go) {
  int n = 0;
  if (!go) return 0;
  for (engine::Transform* c : go->transform()->children())
    if (c->gameObject()->activeSelf()) ++n;
  return n;
}

// The playable items of a list: active, not locked, with a play button a finger can reach.
struct Item {
  GameObject* button;
  std::string song;
};
std::vector<Item> PlayableItems(GameObject* window, const char* contentPath, const std::set<std::string>& avoid) {
  std::vector<Item> out;
  GameObject* content = FindActive(window, contentPath);
  if (!content) return out;
  for (engine::Transform* c : content->transform()->children()) {
    GameObject* item = c->gameObject();
    if (!item->activeInHierarchy() || FindActive(item, "unlockToPlay")) continue;
    std::string song = LabelText(item, "songTxt");
    GameObject* play = FindActive(item, "playBtn");
    if (!play || avoid.count(song)) continue;
    out.push_back({play, song});
  }
  return out;
}

// Resident memory of this process, in KiB (0 when it cannot be read).
long ResidentKiB() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  long pages = 0, resident = 0;
  int n = std::fscanf(f, "%ld %ld", &pages, &resident);
  std::fclose(f);
  return n == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

const sdk::LocalAdMediation* LocalAds() { return dynamic_cast<const sdk::LocalAdMediation*>(&sdk::Ads()); }

// True while a full-screen advert is up: a person watches it and taps nothing below.
bool AdvertOnScreen() {
  const sdk::LocalAdMediation* ads = LocalAds();
  return ads && ads->showing() != sdk::LocalAdMediation::Showing::None;
}

// What the player sees, boiled down: every drawn graphic with its place, colour, fill and text,
// the open windows, and how far the run has gone.
uint64_t ScreenSignature() {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  auto mixf = [&mix](float f) { mix(std::hash<float>()(f)); };
  for (const engine::UIElement& e : engine::EventSystem::Collect()) {
    engine::Graphic* g = e.graphic;
    mix(reinterpret_cast<size_t>(g));
    mixf(e.alpha);
    mixf(g->color.a);
    if (auto* rt = g->rectTransform()) {
      // The middle only: a disc spinning in place for ever is not a change of the screen.
      Vec2 c[4];
      rt->GetWorldCorners(c);
      Vec2 mid = (c[0] + c[2]) * 0.5f;
      mixf(mid.x), mixf(mid.y);
    }
    if (auto* img = dynamic_cast<engine::Image*>(g)) mixf(img->fillAmount);
    if (auto* txt = dynamic_cast<engine::Text*>(g)) mix(std::hash<std::string>()(txt->text));
  }
  for (const std::string& w : WindowMgr::Instance().openList) mix(std::hash<std::string>()(w));
  mix(static_cast<size_t>(GameStateCtrl::Instance()->gamePhase()));
  if (GameManager::HasInstance() && GameManager::Instance()->_player)
    mixf(GameManager::Instance()->_player->distanceTravelled);
  mixf(TimeCtrl::Instance()->curTimeMusic);
  // An advert playing is a picture that moves, whether or not its overlay is drawn.
  if (const sdk::LocalAdMediation* ads = LocalAds(); ads && ads->showing() != sdk::LocalAdMediation::Showing::None)
    mixf(static_cast<float>(ads->showElapsed()));
  return h;
}

enum class ReviveAnswer { accept, decline, mixed };

class SessionBot {
 public:
  SessionBot(engine::ScriptedPointer& finger, int runs, ReviveAnswer revive, unsigned long long seed)
      : finger_(finger),
        tap_(PointerPort{[this](Vec2 p) { finger_.Press(p); }, [this](Vec2 p) { finger_.MoveTo(p); },
                         [this] { finger_.Release(); }, [this] { return finger_.pressed(); },
                         [this] { return finger_.position(); }}),
        runs_(runs),
        revive_(revive),
        rng_(seed) {}

  bool done() const { return finished_ || !error_.empty(); }
  const std::string& error() const { return error_; }

  void Step() {
    if (done()) return;
    ++frame_;
    WatchScreen();
    if (!error_.empty()) return;
    if (tap_.Step()) return;
    if (AdvertOnScreen()) return;
    GamePhase phase = GameStateCtrl::Instance()->gamePhase();
    NoticeView(phase);
    if (GameObject* popup = OpenWindowObject("UIPopup")) return AnswerPopup(popup);
    if (GameObject* win = OpenWindowObject("UIWin")) return OnResult(win);
    if (GameObject* revive = OpenWindowObject("UIRevive"); revive && phase == GamePhase::Revive) {
      if (bot_) bot_->Step();  // it sees the offer, and lets the steering finger go
      AnswerRevive(revive);
      return;
    }
    if (OpenWindowObject("UILoading")) return;
    if (GameObject* list = OpenWindowObject("UIMain")) return PickFromList(list);
    if (OpenWindowObject("UIIngame") && (phase == GamePhase::Ready || phase == GamePhase::Phase1) && bot_) bot_->Step();
  }

  void PrintSummary(double wallSeconds) const {
    std::printf(
        "{\"summary\":true,\"runs\":%d,\"finished\":%d,\"stars\":%d,\"crashes\":%d,\"revives\":%d,"
        "\"declined\":%d,\"songErrors\":%d,\"wallSeconds\":%.3f%s%s%s}\n",
        runsDone_, finishedRuns_, totalStars_, totalCrashes_, totalRevives_, totalDeclined_, songErrors_, wallSeconds,
        error_.empty() ? "" : ",\"error\":\"", error_.c_str(), error_.empty() ? "" : "\"");
    std::fflush(stdout);
  }

 private:
  void WatchScreen() {
    uint64_t sig = ScreenSignature();
    int64_t now = engine::Time::frameTicks();
    if (sig != lastSig_ || frame_ == 1) {
      lastSig_ = sig;
      sameSince_ = now;
      return;
    }
    // Ten seconds of game time without a change on screen: the flow is stuck.
    if (now - sameSince_ >= 10 * engine::Time::kTicksPerSecond) {
      std::string window = "none";
      const auto& open = WindowMgr::Instance().openList;
      if (!open.empty()) window = open.back();
      error_ = "nothing changed on screen for 10 s; window " + window + ", phase " +
               PhaseName(GameStateCtrl::Instance()->gamePhase());
    }
  }

  // A person takes in a new screen before tapping on it: a moment after the top window or the
  // phase changes, between 0.4 and 1 s.
  void NoticeView(GamePhase phase) {
    const auto& open = WindowMgr::Instance().openList;
    std::string view = (open.empty() ? std::string() : open.back()) + "/" + PhaseName(phase);
    if (view == view_) return;
    view_ = view;
    double look = std::uniform_real_distribution<double>(0.4, 1.0)(rng_);
    lookUntil_ = engine::Time::frameTicks() + engine::Time::SecondsToTicks(look);
  }
  // The look takes real time, as a person's does: while it lasts, frames are paced at 60 a
  // second of the wall clock (anything the screen is busy with meanwhile, a download of the
  // menu music for instance, gets the time it would have on a phone).
  bool Looked() {
    if (engine::Time::frameTicks() >= lookUntil_) return true;
    auto now = std::chrono::steady_clock::now();
    if (lastLookFrame_.time_since_epoch().count() != 0 && now - lastLookFrame_ < std::chrono::microseconds(16667))
      std::this_thread::sleep_until(lastLookFrame_ + std::chrono::microseconds(16667));
    lastLookFrame_ = std::chrono::steady_clock::now();
    return false;
  }

  // A fresh steering bot for each run; how it should crash follows from how revives are met.
  void NewRunBot() {
    BotMode mode = BotMode::crashOnce;
    if (revive_ == ReviveAnswer::mixed) {
      static constexpr BotMode kModes[] = {BotMode::pass, BotMode::crashOnce, BotMode::crashTwice};
      mode = kModes[std::uniform_int_distribution<int>(0, 2)(rng_)];
    }
    bot_ = std::make_unique<RunBot>(finger_, mode);
    bot_->answersRevive = false;
    runStarted_ = true;
  }

  // What the list shows the first time the bot sees it: each song's stars, and whether it is
  // locked, read off the screen.
  void ReportList(GameObject* list) {
    listReported_ = true;
    GameObject* content = FindActive(list, "song/lst/view/content");
    if (!content) return;
    std::string line = "{\"list\":[";
    bool first = true;
    for (engine::Transform* c : content->transform()->children()) {
      GameObject* item = c->gameObject();
      if (!item->activeInHierarchy()) continue;
      bool locked = FindActive(item, "unlockToPlay") != nullptr;
      int stars = locked ? 0 : ActiveChildren(FindActive(item, "star"));
      int best = locked ? 0 : TrailingNumber(LabelText(item, "score/value"));
      line += std::string(first ? "" : ",") + "{\"song\":\"" + LabelText(item, "songTxt") +
              "\",\"stars\":" + std::to_string(stars) + ",\"bestScore\":" + std::to_string(best) +
              ",\"locked\":" + (locked ? "true" : "false") + "}";
      first = false;
    }
    std::printf("%s]}\n", line.c_str());
    std::fflush(stdout);
  }

  void PickFromList(GameObject* list) {
    if (!listReported_) ReportList(list);
    if (runStarted_ || !Looked()) return;
    std::vector<Item> items = PlayableItems(list, "song/lst/view/content", failedSongs_);
    if (items.empty()) return;  // the stuck watch reports a list with nothing to play
    const Item& pick = items[std::uniform_int_distribution<size_t>(0, items.size() - 1)(rng_)];
    if (tap_.Tap(pick.button)) {
      song_ = pick.song;
      NewRunBot();
    }
  }

  void AnswerRevive(GameObject* window) {
    if (!Looked()) return;
    bool accept = revive_ == ReviveAnswer::accept ||
                  (revive_ == ReviveAnswer::mixed && std::uniform_int_distribution<int>(0, 1)(rng_) == 0);
    if (!reviveDecided_) {
      reviveDecided_ = true;
      reviveAccept_ = accept;
    }
    if (reviveAccept_) {
      tap_.Tap(FindActive(window, "revive/continue"));
      return;
    }
    // The decline button shows only after a while, and grows in: tap it once it is full size.
    GameObject* no = FindActive(window, "revive/no");
    if (no && no->transform()->localScale().x >= 0.999f && tap_.Tap(no)) ++declined_;
  }

  void AnswerPopup(GameObject* popup) {
    if (!popupCounted_) {
      popupCounted_ = true;
      ++songErrors_;
      if (!song_.empty()) failedSongs_.insert(song_);
      runStarted_ = false;
      bot_.reset();
    }
    if (!Looked()) return;
    for (const char* path : {"popup/panel/close", "popup/ok", "popup/close", "ok", "close"})
      if (tap_.Tap(FindActive(popup, path))) return;
  }

  void OnResult(GameObject* win) {
    popupCounted_ = false;
    if (runStarted_) {
      runStarted_ = false;
      reviveDecided_ = false;
      PathFollower* player = GameManager::HasInstance() ? GameManager::Instance()->_player.get() : nullptr;
      int stars = ActiveChildren(FindActive(win, "win/star"));
      int crashes = player ? player->countLose : 0;
      int revives = bot_ ? bot_->revives : 0;
      bool finished = player && player->isFinish;
      double seconds = TimeCtrl::Instance()->curTimeMusic;
      std::string shown = LabelText(win, "win/songTxt");
      // The score and the best as the window shows them ("New best!" in place of the best).
      int score = TrailingNumber(LabelText(win, "win/score/value"));
      int best = FindActive(win, "win/score/newBest") ? score : TrailingNumber(LabelText(win, "win/score/best"));
      ++runsDone_;
      totalStars_ += stars;
      totalCrashes_ += crashes;
      totalRevives_ += revives;
      totalDeclined_ += declined_;
      finishedRuns_ += finished ? 1 : 0;
      // Whether the song's record holds this grade, or a better one still waits to be stored.
      const bool stored = !UIMain::Instance() || !DataMgr::Instance().IsPending(UIMain::Instance()->curIndex);
      std::printf(
          "{\"run\":%d,\"song\":\"%s\",\"stars\":%d,\"score\":%d,\"bestScore\":%d,\"stored\":%s,\"crashes\":%d,"
          "\"revives\":%d,\"declined\":%d,\"finished\":%s,\"seconds\":%.3f,\"length\":%.3f,\"rssKiB\":%ld}\n",
          runsDone_, (shown.empty() ? song_ : shown).c_str(), stars, score, best, stored ? "true" : "false", crashes,
          revives, declined_, finished ? "true" : "false", seconds, MusicCtrl::Instance()->GetLength(), ResidentKiB());
      std::fflush(stdout);
      declined_ = 0;
      if (runsDone_ >= runs_) {
        finished_ = true;
        return;
      }
      choice_ = std::uniform_int_distribution<int>(0, 2)(rng_);
    }
    if (!Looked()) return;
    // 0 replay, 1 home, 2 a recommended song (replay when none can be played).
    if (choice_ == 2) {
      std::vector<Item> recs = PlayableItems(win, "win/lst/view/content", failedSongs_);
      if (!recs.empty()) {
        const Item& pick = recs[std::uniform_int_distribution<size_t>(0, recs.size() - 1)(rng_)];
        if (tap_.Tap(pick.button)) {
          song_ = pick.song;
          NewRunBot();
        }
        return;
      }
      choice_ = 0;
    }
    if (choice_ == 1) {
      tap_.Tap(FindActive(win, "win/home"));  // the list picks the next song
      return;
    }
    if (tap_.Tap(FindActive(win, "win/replay"))) NewRunBot();
  }

  engine::ScriptedPointer& finger_;
  UiTapper tap_;
  std::unique_ptr<RunBot> bot_;
  int runs_;
  ReviveAnswer revive_;
  std::mt19937_64 rng_;
  long frame_ = 0;
  int64_t sameSince_ = 0;
  uint64_t lastSig_ = 0;
  std::string error_, song_, view_;
  int64_t lookUntil_ = 0;
  std::chrono::steady_clock::time_point lastLookFrame_{};
  std::set<std::string> failedSongs_;
  bool listReported_ = false;
  bool finished_ = false, runStarted_ = false, reviveDecided_ = false, reviveAccept_ = true, popupCounted_ = false;
  int choice_ = 0;
  int runsDone_ = 0, finishedRuns_ = 0, totalStars_ = 0, totalCrashes_ = 0, totalRevives_ = 0, totalDeclined_ = 0;
  int declined_ = 0, songErrors_ = 0;
};

}  // namespace

int RunSessionCommand(Options& opt) {
  ReviveAnswer answer = ReviveAnswer::accept;
  if (opt.revive == "decline") answer = ReviveAnswer::decline;
  else if (opt.revive == "mixed") answer = ReviveAnswer::mixed;
  // The first line says what the bot does on purpose and why runs end sooner than their songs.
  bool window = !opt.headless && (HaveDisplay() || opt.offscreen);
  const char* plan = answer == ReviveAnswer::accept
                         ? "crashes once a run on purpose, to meet the revive offer, watches the video and goes on"
                     : answer == ReviveAnswer::decline
                         ? "crashes once a run on purpose and declines the revive offer, so each run ends there"
                         : "passes, crashes once or crashes twice by a seeded choice each run, and answers the "
                           "revive offer by a seeded choice";
  const char* clock = window && !opt.offscreen
                          ? "frames in real time: each run lasts as long as its song"
                          : "frames of a fixed 1/60 s run as fast as the machine can: a 3-minute run takes seconds";
  std::printf("{\"session\":true,\"runs\":%d,\"revive\":\"%s\",\"bot\":\"%s\",\"frames\":\"%s\"}\n", opt.runs,
              opt.revive.c_str(), plan, clock);
  std::fflush(stdout);
  if (!BootGame(opt)) return 1;
  const GameShutdown shutdown;
  unsigned long long seed = opt.seeded ? opt.seed : 1;
  // Long enough for many four-minute songs; the bot stops itself when stuck.
  long frames = opt.frames >= 0 ? opt.frames : 60L * 60 * 10 * std::max(1, opt.runs);
  // What the frames and what follows them share, on the heap: a page's frames run after this
  // function's stack is gone (the browser calls them), so nothing they use may live on it.
  struct Session {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    int runs = 0;
    engine::ScriptedPointer finger;
    engine::SdlFingerMirror mirror;
    std::unique_ptr<SessionBot> bot;
    bool ended = false;
    int rc = 1;
    // What follows the runs: the summary and the exit status.
    int WrapUp(int hostResult) {
      if (hostResult != 0) return 1;
      const bool stored = StoreBeforeExit();
      double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      bot->PrintSummary(wall);
      if (!bot->error().empty()) {
        std::fprintf(stderr, "tiltrun: session: %s\n", bot->error().c_str());
        return 1;
      }
      if (!ended) {
        std::fprintf(stderr, "tiltrun: session: out of frames before %d runs\n", runs);
        return 1;
      }
      return stored ? 0 : 1;
    }
  };
  auto session = std::make_shared<Session>();
  session->runs = opt.runs;
  // A window on the display; with --offscreen one through SDL's offscreen driver when there is
  // no display, drawn and fed SDL events all the same, with frames of fixed length.
  if (window) {
    session->bot = std::make_unique<SessionBot>(session->finger, opt.runs, answer, seed);
    engine::SdlHostOptions o;
    o.width = opt.windowWidth;
    o.height = opt.windowHeight;
    o.maxFrames = frames;
    o.fixedStep = opt.offscreen;
    o.beforeFrame = [session] {
      session->bot->Step();
      session->mirror.Sync(session->finger);
      if (session->bot->done()) {
        session->ended = true;
        engine::SdlHost::RequestQuit();
      }
    };
    // A page never gets back here (the browser runs the frames): the summary is printed at the end.
    o.onEnd = [session](int result) { session->rc = session->WrapUp(result); };
    engine::SdlHost::Run(o);
    return session->rc;
  }
  engine::HeadlessHost host;
  session->bot = std::make_unique<SessionBot>(host.pointer(), opt.runs, answer, seed);
  host.EveryFrame([session] { session->bot->Step(); });
  session->ended = host.RunUntil([session] { return session->bot->done(); }, frames);
  return session->WrapUp(0);
}
