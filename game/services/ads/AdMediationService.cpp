/*
 * Brings up the advert network from the configuration held by the container and forwards pauses to
 * it. Startup gives up quietly when the container, the configuration service or the configuration
 * is absent.
 */
#include "game/services/ads/AdMediationService.h"

#include "engine/core/Application.h"
#include "engine/core/ComponentRegistry.h"
#include "game/services/core/Bootstrap.h"
#include "game/services/core/ConfigurationService.h"
#include "game/services/core/Platform.h"
#include "sdk/ads/AdMediation.h"

TILTRUN_COMPONENT(AdMediationService);

// Platforms other than iOS, desktop ones included, get the Android key.
const std::string& AdMediationConfiguration::GetKey() const {
  return RunningPlatformId() == kPlatformIos ? appKeyIos : appKeyAndroid;
}

void AdMediationService::Startup() {
  ConfigurationService* configs =
      Bootstrap::Instance ? Bootstrap::Instance->GetRequiredService<ConfigurationService>() : nullptr;
  configuration = configs ? configs->GetConfiguration<AdMediationService, AdMediationConfiguration>() : std::nullopt;
  // Without its key the network cannot start; the services after this one still start.
  if (!configuration) return;
  sdk::IAdMediation& ads = sdk::Ads();
  ads.SetConsent(true);
  bool debug = engine::Application::isDebugBuild();
  // Debug builds switch on adapter logging ahead of Init, so that it covers the initialisation;
  // the integration check has to follow Init.
  if (debug) ads.SetAdaptersDebug(true);
  ads.Init(configuration->appKeyAndroid,
           {sdk::AdUnit::RewardedVideo, sdk::AdUnit::Interstitial, sdk::AdUnit::Offerwall, sdk::AdUnit::Banner});
  if (debug) ads.ValidateIntegration();
}

void AdMediationService::OnApplicationPause(bool isPaused) { sdk::Ads().OnApplicationPause(isPaused); }
