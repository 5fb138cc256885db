/*
 * Gathers the advert context into a parameter list and sends it with the event to the analytics
 * service. The caller picks how loudly a missing service is logged.
 */
#include "game/services/ads/AdAnalytics.h"

#include "engine/core/Log.h"
#include "game/services/ads/AdsContext.h"
#include "game/services/core/Bootstrap.h"
#include "game/services/core/IAnalytics.h"

void LogAdEvent(const std::string& eventName, bool withType, LogLevelOfMissing missing) {
  IAnalytics* analytics = Bootstrap::GetService<IAnalytics>();
  if (!analytics) {
    if (missing == LogLevelOfMissing::Error) engine::Log::Error("Missing an analytics provider");
    else engine::Log::Warning("Missing an analytics provider");
    return;
  }
  // Stands in when no context is registered, so the event still goes out with default values. It
  // is declared outside the lambda because the lambda returns a reference to it.
  AdsContext none;
  auto ctx = [&]() -> AdsContext& {
    AdsContext* c = Bootstrap::GetService<AdsContext>();
    return c ? *c : none;
  };
  AnalyticsParams map;
  map.emplace_back(AdsContext::SONG_ID, TextValue(ctx().SongId));
  map.emplace_back(AdsContext::SONG_NAME, TextValue(ctx().SongName));
  map.emplace_back(AdsContext::SCREEN, TextValue(ctx().Screen));
  map.emplace_back(AdsContext::LEVEL, AnalyticsValue(ctx().Level));
  if (withType) map.emplace_back(AdsContext::TYPE, TextValue(ctx().Type));
  analytics->LogEvent(eventName, map);
}
