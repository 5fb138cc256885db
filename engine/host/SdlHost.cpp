#include "engine/host/SdlHost.h"

#include <SDL2/SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/audio/SdlAudioDevice.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/host/EngineSystems.h"
#include "engine/host/FrameClock.h"
#include "engine/host/GlWindow.h"
#include "engine/input/Input.h"
#include "engine/loop/FrameLoop.h"

namespace engine {

namespace {

constexpr const char* kSystem = "render.window";
bool gQuit = false;
RenderStats gStats;
std::vector<float> gFrameCosts;  // milliseconds, the last kKeptFrameCosts frames
constexpr size_t kKeptFrameCosts = 1 << 16;

// Maps SDL's finger ids to small ones (0 is the first finger down) and turns the first finger
// into mouse button 0 as well.
class PointerFeed {
 public:
  void Handle(const SDL_Event& e, GlWindow& win) {
    int dw = 0, dh = 0, ww = 0, wh = 0;
    win.DrawableSize(&dw, &dh);
    win.WindowSize(&ww, &wh);
    // Events come in window units while Input wants drawable pixels, and the two differ on
    // high-DPI screens. A 540-wide window with a 1080-wide drawable gives sx = 2, so x = 100
    // becomes 200. A window size of zero falls back to a scale of 1.
    float sx = ww > 0 ? static_cast<float>(dw) / ww : 1.0f, sy = wh > 0 ? static_cast<float>(dh) / wh : 1.0f;
    // SDL counts y from the top and Input from the bottom, hence the subtraction from the drawable
    // height.
    auto fromWindow = [&](int x, int y) { return Vec2(x * sx, dh - y * sy); };
    switch (e.type) {
      case SDL_MOUSEMOTION: {
        // SDL also makes mouse events out of touches. The finger cases below feed the mouse
        // themselves, so these copies are dropped to avoid feeding it twice.
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        Vec2 p = fromWindow(e.motion.x, e.motion.y);
        Input::FeedMouseMove(p);
        if (mouseFinger_) Input::FeedTouch(0, TouchPhase::Moved, p);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
        bool down = e.type == SDL_MOUSEBUTTONDOWN;
        Vec2 p = fromWindow(e.button.x, e.button.y);
        Input::FeedMouseMove(p);
        Input::FeedMouseButton(b, down);
        // The left button plays the first finger when no real finger is down.
        if (b == 0 && fingers_.empty()) {
          if (down && !mouseFinger_) Input::FeedTouch(0, TouchPhase::Began, p);
          if (!down && mouseFinger_) Input::FeedTouch(0, TouchPhase::Ended, p);
          // Remembers that the mouse owns touch 0. Finger presses are refused while this is set,
          // so `fingers_` is still empty when the button comes up and the touch gets its end.
          mouseFinger_ = down;
        }
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        // Finger coordinates are fractions of the window from 0 to 1, with y downwards, so they
        // scale straight to the drawable size.
        Vec2 p(e.tfinger.x * dw, (1.0f - e.tfinger.y) * dh);
        SDL_FingerID id = e.tfinger.fingerId;
        if (e.type == SDL_FINGERDOWN) {
          if (mouseFinger_) break;  // the mouse holds finger 0
          // Takes the smallest number not in use. With fingers 0 and 1 down, lifting 0 frees it,
          // and the next finger becomes 0 and drives the mouse again.
          int small = 0;
          while (std::any_of(fingers_.begin(), fingers_.end(), [&](auto& kv) { return kv.second == small; })) ++small;
          fingers_[id] = small;
          Input::FeedTouch(small, TouchPhase::Began, p);
          if (small == 0) {
            Input::FeedMouseMove(p);
            Input::FeedMouseButton(0, true);
          }
          break;
        }
        auto it = fingers_.find(id);
        // A finger that went down while the mouse held touch 0 was never entered, so its moves and
        // its lift are ignored as well.
        if (it == fingers_.end()) break;
        int small = it->second;
        bool up = e.type == SDL_FINGERUP;
        Input::FeedTouch(small, up ? TouchPhase::Ended : TouchPhase::Moved, p);
        if (small == 0) {
          Input::FeedMouseMove(p);
          if (up) Input::FeedMouseButton(0, false);
        }
        // Frees the small number for the next finger.
        if (up) fingers_.erase(it);
        break;
      }
      default:
        break;
    }
  }

 private:
  std::map<SDL_FingerID, int> fingers_;
  bool mouseFinger_ = false;
};

// The keys the game reads; key repeats are not new presses.
void FeedKeyboard(const SDL_Event& e) {
  // Only the first SDL_KEYDOWN of a held key gets through.
  if ((e.type != SDL_KEYDOWN && e.type != SDL_KEYUP) || e.key.repeat) return;
  KeyCode k;
  switch (e.key.keysym.sym) {
    case SDLK_ESCAPE:
      k = KeyCode::Escape;
      break;
    case SDLK_p:
      k = KeyCode::P;
      break;
    case SDLK_LEFT:
      k = KeyCode::Left;
      break;
    case SDLK_RIGHT:
      k = KeyCode::Right;
      break;
    case SDLK_a:
      k = KeyCode::A;
      break;
    case SDLK_d:
      k = KeyCode::D;
      break;
    case SDLK_SPACE:
      k = KeyCode::Space;
      break;
    case SDLK_RETURN:
      k = KeyCode::Return;
      break;
    default:
      return;
  }
  Input::FeedKey(k, e.type == SDL_KEYDOWN);
}

// Focus, minimising and hiding (a page's tab left) become application pause and resume, once per
// change.
class PauseState {
 public:
  void Handle(const SDL_Event& e) {
    if (e.type != SDL_WINDOWEVENT) return;
    switch (e.window.event) {
      case SDL_WINDOWEVENT_FOCUS_LOST:
        focused_ = false;
        break;
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        focused_ = true;
        break;
      case SDL_WINDOWEVENT_MINIMIZED:
      case SDL_WINDOWEVENT_HIDDEN:  // a page's tab left for another
        minimised_ = true;
        break;
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_MAXIMIZED:
      case SDL_WINDOWEVENT_SHOWN:
        minimised_ = false;
        break;
      default:
        return;
    }
    bool paused = !focused_ || minimised_;
    if (paused != paused_) {
      paused_ = paused;
      World::Get().SendApplicationPause(paused);
    }
  }
  bool paused() const { return paused_; }

 private:
  bool focused_ = true, minimised_ = false, paused_ = false;
};

}  // namespace

void SdlHost::RequestQuit() { gQuit = true; }
const RenderStats& SdlHost::lastFrameStats() { return gStats; }
std::vector<float> SdlHost::TakeFrameCosts() { return std::exchange(gFrameCosts, {}); }

// One window's run: opened by Open, one frame per Frame, closed by Close.
struct SdlHost::Session {
  explicit Session(const SdlHostOptions& options) : o(options) {}
  SdlHostOptions o;
  bool ended = false;
  GlWindow win;
  std::unique_ptr<SdlAudioDevice> sound;
  PointerFeed pointer;
  PauseState pause;
  FrameClock clock;
  bool screenshot = false, fixed = false;
  Uint64 freq = 0, last = 0;
  int result = 0;
  int64_t frame = 0;

  bool Open() {
    GlWindowOptions wo;
    wo.width = o.width;
    wo.height = o.height;
    wo.title = o.title;
    // Shown once its first frame is drawn: no empty black window while the game starts.
    wo.visible = false;
    std::string err;
    if (!win.Open(wo, &err)) {
      Log::Error("cannot open the game window: " + err);
      return false;
    }
    Log::Info("window " + std::to_string(o.width) + "x" + std::to_string(o.height) + " on SDL video driver " +
              win.videoDriver());
    FrameLoop::AddSystem(FrameStage::Render, kSystem, [this] { win.DrawFrame(); });

    screenshot = !o.screenshotPath.empty();
    fixed = o.fixedStep || screenshot;
    InstallEngineSystems();
    // Frames of fixed length play through the null device so that they stay the frames a headless
    // run makes; a live window plays through the sound card (or SDL's dummy driver without one).
    if (fixed) {
      InstallHeadlessAudio();
    } else {
      std::string audioErr;
      sound = SdlAudioDevice::Open(&audioErr);
      if (sound) AudioDevice::SetCurrent(sound.get());
      else {
        Log::Warning("no sound: " + audioErr);
        InstallHeadlessAudio();
      }
    }
    freq = SDL_GetPerformanceFrequency();
    last = SDL_GetPerformanceCounter();
    return true;
  }

  // One frame; false once the run is over. `paced`: sleep off what is left of the frame's share
  // of a second first (a page is paced by the browser's animation frames instead).
  bool Frame(bool paced) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT) gQuit = true;
      if (e.type == SDL_DROPFILE && e.drop.file) {
        Input::FeedDroppedFile(e.drop.file);
        SDL_free(e.drop.file);
      }
      pointer.Handle(e, win);
      FeedKeyboard(e);
      pause.Handle(e);
    }
    if (gQuit) return false;
    if (o.beforeFrame) o.beforeFrame();

    int fps = Application::targetFrameRate() > 0 ? Application::targetFrameRate() : 60;
    int64_t step = Time::kTicksPerSecond / fps;
    Uint64 now = SDL_GetPerformanceCounter();
    if (!fixed) {
      double elapsed = static_cast<double>(now - last) / static_cast<double>(freq);
      double want = 1.0 / fps;
      if (paced && elapsed < want) SDL_Delay(static_cast<Uint32>((want - elapsed) * 1000.0));
      now = SDL_GetPerformanceCounter();
      double dt = static_cast<double>(now - last) / static_cast<double>(freq);
      // The wall clock leads, or the song while one plays.
      step = clock.Next(dt, sound.get());
    }
    last = now;
    const Uint64 work = SDL_GetPerformanceCounter();
    FrameLoop::Advance(step, FrameClock::kMaxStepTicks);
    ++frame;
    gStats = win.renderer().stats();
    if (screenshot && frame >= o.screenshotFrame) {
      std::string err;
      if (!WritePng(win.renderer().ReadPixels(), o.screenshotPath, &err)) {
        Log::Error("screenshot not written: " + err);
        result = 1;
      } else {
        Log::Info("screenshot of frame " + std::to_string(frame) + " written to " + o.screenshotPath);
      }
      return false;
    }
    win.Present();
    if (frame == 1) win.Show();
    if (gFrameCosts.size() < kKeptFrameCosts)
      gFrameCosts.push_back(static_cast<float>(1000.0 * static_cast<double>(SDL_GetPerformanceCounter() - work) /
                                               static_cast<double>(freq)));
    return !(o.maxFrames > 0 && frame >= o.maxFrames);
  }

  void Close() {
    FrameLoop::RemoveSystem(kSystem);
    if (sound && AudioDevice::Current() == sound.get()) AudioDevice::SetCurrent(nullptr);
    sound.reset();
    win.Close();
  }
};

int SdlHost::Run(const SdlHostOptions& o) {
  gQuit = false;
#ifdef __EMSCRIPTEN__
  // The page's animation frames call each frame; this never returns. A page does not close: when
  // the run is over `onEnd` carries on where a return would have, and the game goes on (without
  // `beforeFrame`) on the screen it stands on.
  auto* session = new Session(o);
  if (!session->Open()) {
    delete session;
    if (o.onEnd) o.onEnd(1);
    return 1;
  }
  emscripten_set_main_loop_arg(
      [](void* arg) {
        auto* s = static_cast<Session*>(arg);
        if (s->Frame(false)) return;
        gQuit = false;
        if (s->ended) return;
        s->ended = true;
        s->o.beforeFrame = nullptr;
        if (s->o.onEnd) s->o.onEnd(s->result);
      },
      session, 0, true);
  return 0;
#else
  Session session(o);
  if (!session.Open()) {
    if (o.onEnd) o.onEnd(1);
    return 1;
  }
  while (session.Frame(true)) {
  }
  session.Close();
  if (o.onEnd) o.onEnd(session.result);
  return session.result;
#endif
}

}  // namespace engine
