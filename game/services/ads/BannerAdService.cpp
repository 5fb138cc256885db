/*
 * Sends banner requests straight to the advert mediation and turns its banner notifications into
 * log lines and two analytics events. Start makes the subscriptions, and the load, hide and show
 * calls do not depend on any state kept here. Report is the single way out to analytics for both
 * the handlers and LoadBanner.
 */
#include "game/services/ads/BannerAdService.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "game/services/core/Bootstrap.h"
#include "game/services/core/Development.h"
#include "game/services/core/IAnalytics.h"
#include "sdk/ads/AdMediation.h"

TILTRUN_COMPONENT(BannerAdService);

void BannerAdService::Start() {
  std::shared_ptr<sdk::IAdMediation> ads = sdk::AdsPtr();
  auto& e = ads->banner;
  subs_.Add(ads, e.loaded, [] { Development::Log("BannerAdLoadedEvent"); });
  subs_.Add(ads, e.loadFailed,
            [](const sdk::AdError& error) { Development::Log("BannerAdLoadFailedEvent " + error.description); });
  subs_.Add(ads, e.clicked, [this] {
    Development::Log("BannerAdClickedEvent");
    Report(EVENT_BANNER_CLICK);
  });
  // A banner that opens its advert's screen was shown to somebody: that is the banner's show.
  subs_.Add(ads, e.screenPresented, [this] {
    Development::Log("BannerAdScreenPresentedEvent");
    Report(EVENT_BANNER_ADS_SHOW);
  });
  subs_.Add(ads, e.screenDismissed, [] { Development::Log("BannerAdScreenDismissedEvent"); });
  subs_.Add(ads, e.leftApplication, [] { Development::Log("BannerAdLeftApplicationEvent"); });
}

// The sink is looked up on each call, so one registered after Start is still found. Without one
// the event is dropped with a warning and the caller carries on.
void BannerAdService::Report(const char* eventName) {
  if (IAnalytics* analytics = Bootstrap::GetService<IAnalytics>()) analytics->LogEvent(eventName);
  else engine::Log::Warning("Missing an analytics provider");
}

void BannerAdService::LoadBanner(BannerPosition position) {
  Development::Log(std::string("LoadBanner ") + BannerPositionName(position));
  Report(EVENT_BANNER_ADS_SHOW);
  // The cast needs BannerPosition's numbers to match the SDK's enum: BOTTOM goes out as 2.
  sdk::Ads().LoadBanner(sdk::AdBannerSize::Adaptive, static_cast<sdk::AdBannerPosition>(position));
}

void BannerAdService::HideBanner() { sdk::Ads().HideBanner(); }
void BannerAdService::ShowBanner() { sdk::Ads().DisplayBanner(); }
