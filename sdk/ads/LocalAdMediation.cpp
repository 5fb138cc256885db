/*
 * Plays the part of an advert network on the game clock. Load and show calls mostly just record a
 * request; Tick, driven each frame by a runner component, counts the waits down, changes the state
 * and raises the notifications. A rewarded video loads itself again after each use, while an
 * interstitial needs a new LoadInterstitial. The overlay is refreshed from the same state, and
 * Close is shared by the viewer's button, the skip and the timed closing.
 */
#include "sdk/ads/LocalAdMediation.h"

#include "engine/core/Application.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/io/FileUtil.h"
#include "engine/io/Json.h"
#include "sdk/ads/AdOverlay.h"

namespace sdk {

const char* AdUnitName(AdUnit unit) {
  switch (unit) {
    case AdUnit::RewardedVideo:
      return "REWARDED_VIDEO";
    case AdUnit::Interstitial:
      return "INTERSTITIAL";
    case AdUnit::Offerwall:
      return "OFFERWALL";
    case AdUnit::Banner:
      return "BANNER";
  }
  return "?";
}

namespace {
// The static lives inside a function, so it is built on first use and other static objects may
// call it during start-up.
std::shared_ptr<IAdMediation>& Current() {
  static std::shared_ptr<IAdMediation> ads;
  return ads;
}
}  // namespace

IAdMediation& Ads() {
  if (!Current()) Current() = std::make_shared<LocalAdMediation>();
  return *Current();
}
std::shared_ptr<IAdMediation> AdsPtr() {
  // Called for its side effect: it makes the local network when none is set, so the pointer
  // returned is not null.
  Ads();
  return Current();
}
void SetAds(std::shared_ptr<IAdMediation> ads) { Current() = std::move(ads); }

// Ticks the process's local advert network once per frame on the game clock, and stands for
// the SDK's own scene component through which its notifications reach the main thread.
class AdMediationRunner : public engine::Behaviour {
 public:
  unsigned UpdatePhases() const override { return kUsesUpdate; }
  void Update() override {
    // The cast gives null when SetAds has put in another kind of network, and then nothing is
    // ticked here.
    if (auto* local = dynamic_cast<LocalAdMediation*>(&Ads())) local->Tick(engine::Time::deltaTime());
  }
};
TILTRUN_COMPONENT(AdMediationRunner);

LocalAdMediation::LocalAdMediation() {
  std::string path = engine::PathCombine(engine::Application::persistentDataPath(), "ads.json");
  if (!engine::FileExists(path)) return;
  std::string text, error;
  // Parsing is tried only after a successful read. Whichever step fails leaves its reason in
  // error, and a failed parse leaves the defaults in settings.
  if (!engine::ReadFileCapped(path, &text, engine::JsonLimits{}.maxBytes, &error) ||
      !ParseAdSettings(text, &settings, &error))
    engine::Log::Error("ads: " + error + "; the default fill stands");
}

LocalAdMediation::LocalAdMediation(const LocalAdSettings& s) : settings(s) {}

// The runner ticks whichever network is current, so it outlives this one harmlessly.
LocalAdMediation::~LocalAdMediation() = default;

void LocalAdMediation::EnsureRunner() {
  if (runner_) return;
  engine::GameObject* go = engine::GameObject::Create("AdMediationRunner");
  go->AddComponent<AdMediationRunner>();
  engine::Object::DontDestroyOnLoad(go);
  runner_ = go;
}

void LocalAdMediation::Init(const std::string& appKey, const std::vector<AdUnit>& units) {
  // A second Init is ignored, even with another key or other units.
  if (initialised_) return;
  initialised_ = true;
  appKey_ = appKey;
  for (AdUnit u : units)
    if (u == AdUnit::RewardedVideo) rvUnit_ = true;
  EnsureRunner();
  engine::Log::Info("ads: local advert network started (" + std::to_string(units.size()) + " units)");
  if (rvUnit_) StartRewardedLoad();
}

void LocalAdMediation::ValidateIntegration() {
  engine::Log::Info(std::string("ads: integration ") + (initialised_ ? "valid" : "not initialised"));
}

void LocalAdMediation::StartRewardedLoad() {
  rv_ = Stage::Loading;
  rvLoadLeft_ = settings.loadSeconds;
}

void LocalAdMediation::ShowRewardedVideo(const std::string& placementName) {
  // A request made while another waits or plays is dropped without a notification.
  if (showPending_ || showing_ != Showing::None) return;  // one advert on screen at a time
  EnsureRunner();
  // Only noted here: whether the advert opens or fails is decided and reported by Tick.
  showPending_ = true;
  pendingKind_ = Showing::RewardedVideo;
  showPlacement_ = placementName;
}

std::optional<AdPlacementInfo> LocalAdMediation::GetPlacementInfo(const std::string& placementName) {
  if (placementName != kDefaultPlacement) return std::nullopt;
  return AdPlacementInfo{placementName, "Reward", 1};
}

void LocalAdMediation::LoadInterstitial() {
  // Repeated calls while loading or ready do nothing, so they cannot restart the wait.
  if (is_ != Stage::Idle) return;
  EnsureRunner();
  is_ = Stage::Loading;
  isLoadLeft_ = settings.loadSeconds;
}

void LocalAdMediation::ShowInterstitial(const std::string& placementName) {
  if (showPending_ || showing_ != Showing::None) return;
  EnsureRunner();
  showPending_ = true;
  pendingKind_ = Showing::Interstitial;
  showPlacement_ = placementName;
}

void LocalAdMediation::LoadBanner(AdBannerSize, AdBannerPosition position) {
  EnsureRunner();
  bannerPos_ = position;
  // Zero or more marks a load under way and -1 marks none. A second call starts the wait again.
  bannerLoadLeft_ = settings.loadSeconds;
}

void LocalAdMediation::HideBanner() {
  // Only the shown flag changes; a loaded banner stays loaded, so DisplayBanner brings it back
  // without a new load.
  bannerShown_ = false;
  UpdateOverlay();
}

void LocalAdMediation::DisplayBanner() {
  bannerShown_ = true;
  UpdateOverlay();
}

void LocalAdMediation::ClickBanner() {
  if (!bannerVisible()) return;
  banner.clicked.Raise();
  banner.screenPresented.Raise();
  banner.screenDismissed.Raise();
}

double LocalAdMediation::showLength() const {
  return showing_ == Showing::Interstitial ? settings.interstitialSeconds : settings.videoSeconds;
}

void LocalAdMediation::Close() {
  if (showing_ == Showing::None) return;
  Showing was = showing_;
  // Cleared before closed is raised, because the show methods drop requests while showing_ is set;
  // a handler can therefore ask for the next advert.
  showing_ = Showing::None;
  showEnded_ = false;
  UpdateOverlay();
  if (was == Showing::RewardedVideo) {
    rewardedVideo.closed.Raise();
    if (rvUnit_) StartRewardedLoad();
  } else {
    interstitial.closed.Raise();
  }
}

// The order matters: loads finish first, so one that completes in this tick can serve a show
// already waiting. With the default delay of 1.0 and ticks of 0.25, a load is done on the fourth
// tick.
void LocalAdMediation::Tick(double dt) {
  // While paused, loads, waiting shows and the playing advert all stand still.
  if (paused_ || dt < 0) return;

  if (rv_ == Stage::Loading && (rvLoadLeft_ -= dt) <= 0) {
    if (settings.fill) {
      rv_ = Stage::Ready;
      rewardedVideo.availabilityChanged.Raise(true);
    } else {
      // The stage stays Loading and nothing is raised. A delay of 0 would retry on every tick, so
      // 1 second is used instead.
      rvLoadLeft_ = settings.loadSeconds > 0 ? settings.loadSeconds : 1.0;  // ask the networks again later
    }
  }
  if (is_ == Stage::Loading && (isLoadLeft_ -= dt) <= 0) {
    if (settings.fill) {
      is_ = Stage::Ready;
      interstitial.ready.Raise();
    } else {
      is_ = Stage::Idle;
      interstitial.loadFailed.Raise(AdError{kAdErrorNoFill, "No fill"});
    }
  }
  // Exactly 0 still counts as waiting here, so a banner load of 0 seconds finishes on the first
  // tick with a positive dt.
  if (bannerLoadLeft_ >= 0 && (bannerLoadLeft_ -= dt) < 0) {
    bannerLoadLeft_ = -1;
    if (settings.bannerFill) {
      bannerLoaded_ = true;
      UpdateOverlay();
      banner.loaded.Raise();
    } else {
      banner.loadFailed.Raise(AdError{kAdErrorNoFill, "No fill"});
    }
  }

  // A show asked for in the last frame opens now, as a phone's SDK answers on a later frame.
  if (showPending_) {
    // Reset before any handler runs, so a handler told of a failure can ask for a new show without
    // having it wiped.
    showPending_ = false;
    if (pendingKind_ == Showing::RewardedVideo) {
      if (rv_ != Stage::Ready) {
        rewardedVideo.showFailed.Raise(AdError{kAdErrorNoFill, "No ads to show"});
      } else if (settings.showFails) {
        // A failed show uses up the advert: availability drops and a fresh load begins.
        rv_ = Stage::Idle;
        rewardedVideo.availabilityChanged.Raise(false);
        rewardedVideo.showFailed.Raise(AdError{kAdErrorShowFailed, "Show failed"});
        StartRewardedLoad();
      } else {
        rv_ = Stage::Idle;
        showing_ = Showing::RewardedVideo;
        showElapsed_ = 0;
        showEnded_ = false;
        UpdateOverlay();
        rewardedVideo.opened.Raise();
        rewardedVideo.availabilityChanged.Raise(false);
        rewardedVideo.started.Raise();
      }
    } else {
      if (is_ != Stage::Ready) {
        interstitial.showFailed.Raise(AdError{kAdErrorNoFill, "No ads to show"});
      } else if (settings.showFails) {
        is_ = Stage::Idle;
        interstitial.showFailed.Raise(AdError{kAdErrorShowFailed, "Show failed"});
      } else {
        is_ = Stage::Idle;
        showing_ = Showing::Interstitial;
        showElapsed_ = 0;
        showEnded_ = false;
        UpdateOverlay();
        interstitial.opened.Raise();
        interstitial.showSucceeded.Raise();
      }
    }
    return;  // the advert starts playing on the next frame
  }

  if (showing_ == Showing::None) return;
  showElapsed_ += dt;
  // With a 10 second video, skipAt 3 closes it on the first tick that reaches 3, while skipAt 12
  // has no effect. A tick that jumps past both the skip time and the end counts as a full viewing.
  if (!showEnded_ && settings.skipAt >= 0 && showElapsed_ >= settings.skipAt && showElapsed_ < showLength()) {
    Close();  // the viewer gave up: no reward
    return;
  }
  if (!showEnded_ && showElapsed_ >= showLength()) {
    showEnded_ = true;
    // The closing wait starts on the next tick, because this branch returns. By default a 10
    // second video thus closes about 11 seconds in.
    closeLeft_ = settings.closeAfter;
    UpdateOverlay();
    if (showing_ == Showing::RewardedVideo) {
      rewardedVideo.ended.Raise();
      // GetPlacementInfo knows only the default placement; another name gets the same reward of 1
      // under its own name. The reward is raised at the end of play, so closing afterwards does
      // not lose it.
      AdPlacementInfo p = GetPlacementInfo(showPlacement_).value_or(AdPlacementInfo{showPlacement_, "Reward", 1});
      rewardedVideo.rewarded.Raise(p);
    }
    return;
  }
  if (showEnded_ && settings.closeAfter >= 0 && (closeLeft_ -= dt) <= 0) {
    Close();
    return;
  }
  UpdateOverlay();
}

void LocalAdMediation::UpdateOverlay() {
  if (!overlay_) overlay_ = std::make_unique<AdOverlay>(this);
  overlay_->Refresh();
}

}  // namespace sdk
