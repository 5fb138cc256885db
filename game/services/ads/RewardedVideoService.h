#pragma once
// The rewarded video unit of the advert network, behind IVideoAds. It keeps the last
// availability the network reported, forwards show requests, and reports every step as an
// advert event with the advert context's parameters. Its slots tell listeners (the game's
// advert facade) when a video opened, closed, rewarded or failed to show.
#include <vector>

#include "engine/core/Component.h"
#include "game/services/ads/IVideoAds.h"
#include "sdk/Subscription.h"

class RewardedVideoService : public engine::Behaviour, public IVideoAds {
 public:
  void Start() override;
  void OnDestroy() override;
  unsigned UpdatePhases() const override { return 0; }

  void ShowRewardedVideo() override;
  void ShowRewardedVideo(const AdPlacement& adPlacement) override;
  bool RewardedVideoAvailability() const override { return rewardedVideoAvailability_; }
  void LogVideoAds(const std::string& eventName) override;
  AdsContext* Context() const override;
  AdCallback<>& onVideoAdsOpenedEvent() override { return opened_; }
  AdCallback<>& onVideoAdsClosedEvent() override { return closed_; }
  AdCallback<const std::string&, const std::string&, int>& onVideoAdRewardedEvent() override { return rewarded_; }
  AdCallback<const std::string&>& onVideoAdShowFailedEvent() override { return showFailed_; }
  std::optional<AdPlacement> GetPlacement(const std::string& placementName) override;

 private:
  bool rewardedVideoAvailability_ = false;
  AdCallback<> opened_, closed_;
  AdCallback<const std::string&, const std::string&, int> rewarded_;
  AdCallback<const std::string&> showFailed_;
  sdk::Subscriptions subs_;
};
