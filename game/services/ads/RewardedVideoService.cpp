/*
 * Shows rewarded videos through the advert mediation and reports their course as analytics events
 * and callback slots. Start subscribes once and OnDestroy drops the subscriptions, so disabling
 * the component does not silence it. Requests go to the network directly, and their outcome comes
 * back later through the handlers. Granting a reward is left to whoever listens to the rewarded
 * slot.
 */
#include "game/services/ads/RewardedVideoService.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "game/services/ads/AdAnalytics.h"
#include "game/services/core/Bootstrap.h"
#include "game/services/core/Development.h"
#include "sdk/ads/AdMediation.h"

TILTRUN_COMPONENT(RewardedVideoService);

using namespace VideoAdsEventTypes;

void RewardedVideoService::Start() {
  std::shared_ptr<sdk::IAdMediation> ads = sdk::AdsPtr();
  ads->ShouldTrackNetworkState(true);
  auto& e = ads->rewardedVideo;
  subs_.Add(ads, e.opened, [this] {
    LogVideoAds(EVENT_VIDEOADS_SHOW);
    SafeInvoke(opened_);
  });
  // Closing raises the slot but logs no event; the finish event belongs to the ended notification
  // below.
  subs_.Add(ads, e.closed, [this] { SafeInvoke(closed_); });
  subs_.Add(ads, e.availabilityChanged, [this](bool available) {
    // This copy answers RewardedVideoAvailability and stays false until the first notification.
    // The show methods ask the network instead of reading it.
    rewardedVideoAvailability_ = available;
    Development::Log(std::string("RewardedVideoService RewardedVideoAvailabilityChangedEvent ") +
                     (available ? "True" : "False"));
  });
  subs_.Add(ads, e.started, [] { Development::Log("RewardedVideoService RewardedVideoAdStartedEvent"); });
  subs_.Add(ads, e.ended, [this] { LogVideoAds(EVENT_VIDEOADS_FINISH); });
  subs_.Add(ads, e.rewarded, [this](const sdk::AdPlacementInfo& p) {
    Development::Log("RewardedVideoService RewardedVideoAdRewardedEvent");
    // The SDK's structure is unpacked into plain values, so listeners need no SDK type.
    SafeInvolke<const std::string&, const std::string&, int>(rewarded_, p.placementName, p.rewardName, p.rewardAmount);
  });
  subs_.Add(ads, e.showFailed, [this](const sdk::AdError& error) {
    LogVideoAds(EVENT_VIDEOADS_SHOW_FAILED);
    SafeInvolke<const std::string&>(showFailed_, error.description);
  });
  subs_.Add(ads, e.clicked, [this](const sdk::AdPlacementInfo&) { LogVideoAds(EVENT_VIDEOADS_CLICK); });
}

void RewardedVideoService::OnDestroy() { subs_.Clear(); }

void RewardedVideoService::ShowRewardedVideo() {
  LogVideoAds(EVENT_VIDEOADS_SHOW_READY);
  sdk::IAdMediation& ads = sdk::Ads();
  ads.ShowRewardedVideo();
  if (!ads.IsRewardedVideoAvailable()) {
    LogVideoAds(EVENT_VIDEOADS_SHOW_NOTREADY);
    engine::Log::Info("RewardedVideoService: the advert network reports no rewarded video available");
  }
}

void RewardedVideoService::ShowRewardedVideo(const AdPlacement& adPlacement) {
  // Logged before availability is known, so it counts requests rather than videos shown. With no
  // video available, the not-ready event follows it, nothing is requested and no slot is raised
  // from here.
  LogVideoAds(EVENT_VIDEOADS_SHOW_READY);
  sdk::IAdMediation& ads = sdk::Ads();
  if (ads.IsRewardedVideoAvailable()) {
    ads.ShowRewardedVideo(adPlacement.PlacementName);
    return;
  }
  LogVideoAds(EVENT_VIDEOADS_SHOW_NOTREADY);
  engine::Log::Info("RewardedVideoService: the advert network reports no rewarded video available");
}

AdsContext* RewardedVideoService::Context() const { return Bootstrap::GetService<AdsContext>(); }

void RewardedVideoService::LogVideoAds(const std::string& eventName) {
  LogAdEvent(eventName, /*withType=*/true, LogLevelOfMissing::Error);
}

std::optional<AdPlacement> RewardedVideoService::GetPlacement(const std::string& placementName) {
  auto info = sdk::Ads().GetPlacementInfo(placementName);
  // An unknown placement gives an empty result, which the caller must test before using the
  // reward.
  if (!info) return std::nullopt;
  return AdPlacement{info->placementName, info->rewardName, info->rewardAmount};
}
