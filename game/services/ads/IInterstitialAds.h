/*
 * The contract for full-screen adverts: callers load one, ask whether it is ready, show it, and
 * learn the outcome through callback slots. The slots come back by reference, so a listener
 * attaches to the implementer's own slot.
 */
#pragma once
#include <string>

#include "game/services/ads/AdEvents.h"
#include "game/services/ads/AdsContext.h"

class IInterstitialAds {
 public:
  virtual ~IInterstitialAds() = default;
  virtual void LoadInterstitial() = 0;
  virtual void ShowInterstitial() = 0;
  virtual void ShowInterstitial(const std::string& placementName) = 0;
  virtual void LogFullAds(const std::string& eventName) = 0;
  virtual AdsContext* Context() const = 0;
  virtual AdCallback<const std::string&>& onInterstitialAdLoadFailedEvent() = 0;
  virtual AdCallback<const std::string&>& onInterstitialAdShowFailedEvent() = 0;
  virtual AdCallback<>& onInterstitialAdShowSucceededEvent() = 0;
  virtual AdCallback<>& onInterstitialAdReadyEvent() = 0;
  virtual bool IsInterstitialReady() const = 0;
  virtual AdCallback<>& onInterstitialAdClosedEvent() = 0;
};
