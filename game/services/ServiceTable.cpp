// The registration table of the services kit, the one file of the kit that knows every family
// (the kit's core declares it and the families include the core). The row order breaks ties of
// `Order` and is the order of the start-up pass.
#include "game/services/ads/AdMediationService.h"
#include "game/services/ads/AdsContext.h"
#include "game/services/ads/BannerAdService.h"
#include "game/services/ads/InterstitialAdService.h"
#include "game/services/ads/RewardedVideoService.h"
#include "game/services/analytics/AnalyticsEventService.h"
#include "game/services/analytics/EngagmentAnalytics.h"
#include "game/services/attribution/AttributionService.h"
#include "game/services/cloud/CloudDependencyChecker.h"
#include "game/services/cloud/PushMessagingService.h"
#include "game/services/cloud/RemoteConfigService.h"
#include "game/services/core/Bootstrap.h"
#include "game/services/core/ConfigurationService.h"
#include "game/services/core/DoOnMainThread.h"
#include "game/services/core/Platform.h"

namespace {

// Makes the row of a service that is an engine component. Its creator attaches a T to the game
// object it is handed, and the slot for making plain services stays null. `startup` is false
// unless given, so a row joins the start-up pass only by asking for it.
template <class T>
ServiceRow Component(const char* name, InjectServiceAttribute inject, bool startup = false) {
  // The values meet ServiceRow's fields by position, so a change to the order of those fields has
  // to be repeated here and in Plain.
  return ServiceRow{name,
                    true,
                    inject,
                    startup,
                    ConfigurationService::ConfigurationNameOf<T>(),
                    [](engine::GameObject* go) -> engine::Component* { return go->AddComponent<T>(); },
                    nullptr,
                    [](const ServiceRef& s) { return s.As<T>() != nullptr; }};
}

// Makes the row of a service that is an ordinary object. The creator returns a new shared T on
// each call, so keeping to one instance is up to whoever calls it. No inject settings, start-up
// flag or configuration name can be given this way.
template <class T>
ServiceRow Plain(const char* name) {
  return ServiceRow{name,
                    false,
                    {},
                    false,
                    nullptr,
                    nullptr,
                    []() -> std::shared_ptr<PlainService> { return std::make_shared<T>(); },
                    [](const ServiceRef& s) { return s.As<T>() != nullptr; }};
}

}  // namespace

// The table is built on the first call, once even if threads race for it, and later calls return
// the same constant vector, so references to its rows stay valid.
const std::vector<ServiceRow>& ServiceTable() {
  // Moving a row can change behaviour: the start-up pass reaches AdMediationService before
  // AnalyticsEventService, although the latter has Order -100000. Settings in braces must follow
  // the declaration order of their struct's fields, as C++ demands.
  static const std::vector<ServiceRow> rows = {
      Component<InterstitialAdService>("InterstitialAdService", {}),
      Component<RewardedVideoService>("RewardedVideoService", {}),
      Component<BannerAdService>("BannerAdService", {}),
      Component<AdMediationService>("AdMediationService", {.Package = "VtrAdMediator"}, true),
      Component<AnalyticsEventService>("AnalyticsEventService", {.Order = -100000, .Package = "VtrCloudSuite"}, true),
      Component<PushMessagingService>("PushMessagingService", {.Package = "VtrCloudSuite"}, true),
      Component<RemoteConfigService>("RemoteConfigService", {.Package = "VtrCloudSuite"}, true),
      Component<CloudDependencyChecker>("CloudDependencyChecker", {.Package = "VtrCloudSuite"}, true),
      Component<DoOnMainThread>("DoOnMainThread", {.Order = -10000}),
      Plain<ConfigurationService>("ConfigurationService"),
      Plain<EngagmentAnalytics>("EngagmentAnalytics"),
      Plain<AdsContext>("AdsContext"),
      Component<AttributionAndroidService>("AttributionAndroidService",
                                           {.TargetPlatform = kPlatformAndroid, .Package = "VtrInstallTracker"}, true),
      Component<AttributionWindowsService>("AttributionWindowsService",
                                           {.TargetPlatform = kPlatformWindows, .Package = "VtrInstallTracker"}, true),
      Component<AttributionMacService>("AttributionMacService",
                                       {.TargetPlatform = kPlatformMac, .Package = "VtrInstallTracker"}, true),
      Component<AttributionIosService>("AttributionIosService",
                                       {.TargetPlatform = kPlatformIos, .Package = "VtrInstallTracker"}, true),
      Component<TrackCallback>("TrackCallback", {.SceneObjectName = "InstallTrackerCallbacks"}),
  };
  return rows;
}
