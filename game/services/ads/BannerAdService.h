#pragma once
// The banner unit of the advert network, behind IBannerAds. The banner's state (loaded, hidden,
// shown) is the network's; the service logs its notifications and reports clicks.
#include "engine/core/Component.h"
#include "game/services/ads/IBannerAds.h"
#include "sdk/Subscription.h"

class BannerAdService : public engine::Behaviour, public IBannerAds {
 public:
  const char* EVENT_BANNER_ADS_SHOW = "bannerads_show";
  const char* EVENT_BANNER_CLICK = "bannerads_click";

  void Start() override;
  unsigned UpdatePhases() const override { return 0; }

  void LoadBanner(BannerPosition position) override;
  void HideBanner() override;
  void ShowBanner() override;

 private:
  void Report(const char* eventName);
  sdk::Subscriptions subs_;
};
