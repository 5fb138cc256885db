#pragma once
// The advert network on this machine. It behaves like a mediation SDK on a phone: a load takes a
// while and may find no advert (no fill); a shown rewarded video plays for its length, reports
// opened, started, ended, rewarded and closed in that order, and closing it before its end gives
// no reward; a show may fail. It runs on the game clock (a scene component ticks it every frame),
// so a headless run sees exactly what a window sees, frame for frame.
//
// Settings come from "ads.json" in the data folder when it is there (see LocalAdSettings), or
// from a test. A file that does not parse is reported and the defaults stand.
#include <functional>
#include <string>

#include "engine/core/Object.h"
#include "sdk/ads/AdMediation.h"

namespace sdk {

struct LocalAdSettings {
  bool fill = true;                  // "fill": rewarded videos and interstitials are found
  bool bannerFill = true;            // "bannerFill"
  double loadSeconds = 1.0;          // "loadDelay": from a load request to ready or no fill
  bool showFails = false;            // "showFails": every show fails (error 520)
  double videoSeconds = 10.0;        // "videoSeconds": length of a rewarded video
  double interstitialSeconds = 5.0;  // "interstitialSeconds"
  double skipAt = -1;                // "skipAt": the viewer closes the advert after this many seconds
  double closeAfter = 1.0;           // "closeAfter": an advert that has ended closes itself after this
                                     // long unless its close button is pressed first; < 0: wait for it
};

// Reads the settings; false with a reason when the file is not valid JSON or a value has the
// wrong kind (the settings are left as they were then).
bool ParseAdSettings(const std::string& text, LocalAdSettings* out, std::string* error);

class AdOverlay;

class LocalAdMediation : public IAdMediation {
 public:
  // Reads <data>/ads.json when present.
  LocalAdMediation();
  explicit LocalAdMediation(const LocalAdSettings& settings);
  ~LocalAdMediation() override;

  LocalAdSettings settings;

  void SetConsent(bool given) override { consent_ = given; }
  void SetAdaptersDebug(bool on) override { adaptersDebug_ = on; }
  void Init(const std::string& appKey, const std::vector<AdUnit>& units) override;
  void ValidateIntegration() override;
  void OnApplicationPause(bool paused) override { paused_ = paused; }

  void ShouldTrackNetworkState(bool track) override { trackNetwork_ = track; }
  bool IsRewardedVideoAvailable() override { return rv_ == Stage::Ready; }
  void ShowRewardedVideo() override { ShowRewardedVideo(kDefaultPlacement); }
  void ShowRewardedVideo(const std::string& placementName) override;
  std::optional<AdPlacementInfo> GetPlacementInfo(const std::string& placementName) override;

  void LoadInterstitial() override;
  bool IsInterstitialReady() override { return is_ == Stage::Ready; }
  void ShowInterstitial() override { ShowInterstitial(kDefaultInterstitial); }
  void ShowInterstitial(const std::string& placementName) override;

  void LoadBanner(AdBannerSize size, AdBannerPosition position) override;
  void HideBanner() override;
  void DisplayBanner() override;

  // Advances the network by `seconds` of game time: loads finish, adverts play and close.
  void Tick(double seconds);
  // The viewer presses the advert's close button (shown once the advert has ended; before
  // that it is the skip of a viewer who gives up).
  void Close();

  static constexpr const char* kDefaultPlacement = "DefaultRewardedVideo";
  static constexpr const char* kDefaultInterstitial = "DefaultInterstitial";

  // What is on screen, for the overlay and tests.
  enum class Showing { None, RewardedVideo, Interstitial };
  Showing showing() const { return showing_; }
  double showElapsed() const { return showElapsed_; }
  double showLength() const;
  bool showEnded() const { return showEnded_; }
  bool bannerVisible() const { return bannerLoaded_ && bannerShown_; }
  AdBannerPosition bannerPosition() const { return bannerPos_; }
  bool initialised() const { return initialised_; }
  bool consent() const { return consent_; }
  const std::string& appKey() const { return appKey_; }
  // The banner was tapped (the overlay calls this; tests too).
  void ClickBanner();

 private:
  enum class Stage { Idle, Loading, Ready };
  void StartRewardedLoad();
  void EnsureRunner();
  void UpdateOverlay();

  Stage rv_ = Stage::Idle, is_ = Stage::Idle;
  double rvLoadLeft_ = 0, isLoadLeft_ = 0, bannerLoadLeft_ = -1;
  bool initialised_ = false, consent_ = false, adaptersDebug_ = false, paused_ = false, trackNetwork_ = false;
  std::string appKey_;
  bool rvUnit_ = false;

  // The advert on screen.
  Showing showing_ = Showing::None;
  bool showPending_ = false;  // asked to show; opens on the next tick
  Showing pendingKind_ = Showing::None;
  std::string showPlacement_;
  double showElapsed_ = 0;
  bool showEnded_ = false;
  double closeLeft_ = 0;

  bool bannerLoaded_ = false, bannerShown_ = true;
  AdBannerPosition bannerPos_ = AdBannerPosition::Bottom;

  std::unique_ptr<AdOverlay> overlay_;
  engine::ObjRef<engine::Object> runner_;
};

}  // namespace sdk
