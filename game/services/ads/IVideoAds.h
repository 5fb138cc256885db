/*
 * The contract for rewarded videos: callers ask for availability, show a video and hear the
 * outcome through slots returned by reference.
 */
#pragma once
#include <optional>
#include <string>

#include "game/services/ads/AdEvents.h"
#include "game/services/ads/AdsContext.h"

class IVideoAds {
 public:
  virtual ~IVideoAds() = default;
  virtual void ShowRewardedVideo() = 0;
  virtual void ShowRewardedVideo(const AdPlacement& adPlacement) = 0;
  virtual bool RewardedVideoAvailability() const = 0;
  virtual void LogVideoAds(const std::string& eventName) = 0;
  virtual AdsContext* Context() const = 0;
  virtual AdCallback<>& onVideoAdsOpenedEvent() = 0;
  virtual AdCallback<>& onVideoAdsClosedEvent() = 0;
  /* The arguments are placement name, reward name and reward amount; the two strings share a type,
     so the compiler will not catch a swap. */
  virtual AdCallback<const std::string&, const std::string&, int>& onVideoAdRewardedEvent() = 0;
  virtual AdCallback<const std::string&>& onVideoAdShowFailedEvent() = 0;
  virtual std::optional<AdPlacement> GetPlacement(const std::string& placementName) = 0;
};
