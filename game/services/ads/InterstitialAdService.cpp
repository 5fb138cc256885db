/*
 * Relays interstitial requests to the advert mediation, and its notifications back to the game as
 * advert events and callback slots. OnEnable wires the handlers, so an outcome is reported only
 * while those subscriptions stand. The show calls do not test readiness themselves; a caller that
 * cares asks IsInterstitialReady first.
 */
#include "game/services/ads/InterstitialAdService.h"

#include "engine/core/ComponentRegistry.h"
#include "game/services/ads/AdAnalytics.h"
#include "game/services/core/Bootstrap.h"
#include "sdk/ads/AdMediation.h"

TILTRUN_COMPONENT(InterstitialAdService);

using namespace FullAdsTypes;

void InterstitialAdService::OnEnable() {
  // Enabling can happen more than once in a component's life; clearing first keeps one handler per
  // notification, so no event is logged twice.
  subs_.Clear();
  std::shared_ptr<sdk::IAdMediation> ads = sdk::AdsPtr();
  auto& e = ads->interstitial;
  subs_.Add(ads, e.ready, [this] {
    SafeInvoke(ready_);
    LogFullAds(EVENT_FULLADS_REQUEST_SUCCESS);
  });
  subs_.Add(ads, e.loadFailed, [this](const sdk::AdError& error) {
    LogFullAds(EVENT_FULLADS_REQUEST_FAILED);
    SafeInvolke<const std::string&>(loadFailed_, error.description);
  });
  subs_.Add(ads, e.showSucceeded, [this] {
    SafeInvoke(showSucceeded_);
    LogFullAds(EVENT_FULLADS_SHOW);
  });
  subs_.Add(ads, e.showFailed, [this](const sdk::AdError& error) {
    // Only the no-fill code is logged as not ready, and any other code as a failed show. Listeners
    // get the same callback either way.
    LogFullAds(error.code == sdk::kAdErrorNoFill ? EVENT_FULLADS_SHOW_NOTREADY : EVENT_FULLADS_SHOW_FAILED);
    SafeInvolke<const std::string&>(showFailed_, error.description);
  });
  subs_.Add(ads, e.clicked, [this] { LogFullAds(EVENT_FULLADS_CLICK); });
  subs_.Add(ads, e.opened, [] {});
  subs_.Add(ads, e.closed, [this] {
    // Logged before the listeners run, so whatever they do on closing comes after the finish
    // event.
    LogFullAds(EVENT_FULLADS_FINISH);
    SafeInvoke(closed_);
  });
}

void InterstitialAdService::LoadInterstitial() {
  LogFullAds(EVENT_FULLADS_REQUEST);
  sdk::Ads().LoadInterstitial();
}

void InterstitialAdService::ShowInterstitial() { sdk::Ads().ShowInterstitial(); }
void InterstitialAdService::ShowInterstitial(const std::string& placementName) {
  sdk::Ads().ShowInterstitial(placementName);
}
bool InterstitialAdService::IsInterstitialReady() const { return sdk::Ads().IsInterstitialReady(); }
AdsContext* InterstitialAdService::Context() const { return Bootstrap::GetService<AdsContext>(); }

void InterstitialAdService::LogFullAds(const std::string& eventName) {
  LogAdEvent(eventName, /*withType=*/false, LogLevelOfMissing::Warning);
}
