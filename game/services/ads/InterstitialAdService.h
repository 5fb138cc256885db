#pragma once
// The interstitial unit of the advert network, behind IInterstitialAds. Subscribed to the
// network's interstitial notifications while enabled; every step is an advert event.
#include "engine/core/Component.h"
#include "game/services/ads/IInterstitialAds.h"
#include "sdk/Subscription.h"

class InterstitialAdService : public engine::Behaviour, public IInterstitialAds {
 public:
  void OnEnable() override;
  void OnDisable() override { subs_.Clear(); }
  void OnDestroy() override { subs_.Clear(); }
  unsigned UpdatePhases() const override { return 0; }

  void LoadInterstitial() override;
  void ShowInterstitial() override;
  void ShowInterstitial(const std::string& placementName) override;
  void LogFullAds(const std::string& eventName) override;
  AdsContext* Context() const override;
  AdCallback<const std::string&>& onInterstitialAdLoadFailedEvent() override { return loadFailed_; }
  AdCallback<const std::string&>& onInterstitialAdShowFailedEvent() override { return showFailed_; }
  AdCallback<>& onInterstitialAdShowSucceededEvent() override { return showSucceeded_; }
  AdCallback<>& onInterstitialAdReadyEvent() override { return ready_; }
  bool IsInterstitialReady() const override;
  AdCallback<>& onInterstitialAdClosedEvent() override { return closed_; }

  // Slots no notification raises: kept for listeners that want them later.
  AdCallback<> onInterstitialAdClickedEvent, onInterstitialAdOpenedEvent;

 private:
  AdCallback<const std::string&> loadFailed_, showFailed_;
  AdCallback<> showSucceeded_, ready_, closed_;
  sdk::Subscriptions subs_;
};
