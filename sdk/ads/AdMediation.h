#pragma once
// The advert mediation SDK as the services kit sees it: start with an application key and a list
// of advert units, consent, pause handling, and three units (rewarded video, interstitial,
// banner) that report through notifications on the main thread.
//
// `sdk::Ads()` is the SDK of this process: by default the local one (LocalAdMediation), which
// shows real adverts on screen and runs on the game clock; tests swap in their own with SetAds.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sdk/Event.h"

namespace sdk {

// Error codes the SDK reports. 509: no advert to show; 520: the show failed on the way.
constexpr int kAdErrorNoFill = 509;
constexpr int kAdErrorShowFailed = 520;

struct AdError {
  int code = 0;
  std::string description;
};

struct AdPlacementInfo {
  std::string placementName;
  std::string rewardName;
  int rewardAmount = 0;
};

enum class AdUnit { RewardedVideo, Interstitial, Offerwall, Banner };
const char* AdUnitName(AdUnit unit);

// Banner positions, numbered as the kit numbers them (TOP 1, BOTTOM 2).
enum class AdBannerPosition { Top = 1, Bottom = 2 };
enum class AdBannerSize { Adaptive };

struct RewardedVideoEvents {
  Event<> opened, closed, started, ended;
  Event<bool> availabilityChanged;
  Event<const AdPlacementInfo&> rewarded;
  Event<const AdError&> showFailed;
  Event<const AdPlacementInfo&> clicked;
};

struct InterstitialEvents {
  Event<> ready;
  Event<const AdError&> loadFailed;
  Event<> showSucceeded;
  Event<const AdError&> showFailed;
  Event<> clicked, opened, closed;
};

struct BannerEvents {
  Event<> loaded;
  Event<const AdError&> loadFailed;
  Event<> clicked, screenPresented, screenDismissed, leftApplication;
};

class IAdMediation {
 public:
  virtual ~IAdMediation() = default;

  virtual void SetConsent(bool given) = 0;
  virtual void SetAdaptersDebug(bool on) = 0;
  virtual void Init(const std::string& appKey, const std::vector<AdUnit>& units) = 0;
  virtual void ValidateIntegration() = 0;
  virtual void OnApplicationPause(bool paused) = 0;

  // Rewarded video.
  virtual void ShouldTrackNetworkState(bool track) = 0;
  virtual bool IsRewardedVideoAvailable() = 0;
  virtual void ShowRewardedVideo() = 0;
  virtual void ShowRewardedVideo(const std::string& placementName) = 0;
  virtual std::optional<AdPlacementInfo> GetPlacementInfo(const std::string& placementName) = 0;

  // Interstitial.
  virtual void LoadInterstitial() = 0;
  virtual bool IsInterstitialReady() = 0;
  virtual void ShowInterstitial() = 0;
  virtual void ShowInterstitial(const std::string& placementName) = 0;

  // Banner.
  virtual void LoadBanner(AdBannerSize size, AdBannerPosition position) = 0;
  virtual void HideBanner() = 0;
  virtual void DisplayBanner() = 0;

  RewardedVideoEvents rewardedVideo;
  InterstitialEvents interstitial;
  BannerEvents banner;
};

// The SDK of this process; made on first use (the local one) unless a test set another.
IAdMediation& Ads();
// The same, shared: listeners keep the network they subscribed to alive until they unsubscribe.
std::shared_ptr<IAdMediation> AdsPtr();
void SetAds(std::shared_ptr<IAdMediation> ads);

}  // namespace sdk
