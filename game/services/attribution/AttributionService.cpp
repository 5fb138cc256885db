/*
 * Starts install attribution and sends its events. Startup fetches the configuration and passes
 * both keys to Init, where the Android and iOS variants prepare the SDK before reporting the
 * opened session. The editor variant starts no SDK and writes its events to the log instead.
 */
#include "game/services/attribution/AttributionService.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/services/core/Bootstrap.h"
#include "game/services/core/ConfigurationService.h"
#include "sdk/attribution/AttributionSdk.h"

TILTRUN_COMPONENT(AttributionAndroidService);
TILTRUN_COMPONENT(AttributionIosService);
TILTRUN_COMPONENT(AttributionWindowsService);
TILTRUN_COMPONENT(AttributionMacService);
TILTRUN_COMPONENT(TrackCallback);

// Joined without a separator, so the argument brings its own underscore, as "_open_session" does.
std::string AttributionService::Prefixed(const char* rest) { return std::string(sdk::kAttributionPrefix) + rest; }

void AttributionService::Startup() {
  ConfigurationService* configs =
      Bootstrap::Instance ? Bootstrap::Instance->GetRequiredService<ConfigurationService>() : nullptr;
  // Looked up under the base class, so the platform variants share one configuration.
  configuration = configs ? configs->GetConfiguration<AttributionService, AttributionConfiguration>() : std::nullopt;
  // Without the developer key the SDK cannot be started.
  if (!configuration) return;
  Init(configuration->devKey, configuration->appId);
}

void AttributionService::LogEvent(const std::string& eventName) {
  // An event without parameters still carries one value, the prefixed "_count" set to "1".
  sdk::Attribution().SendEvent(eventName, {{Prefixed("_count"), "1"}});
}

void AttributionService::LogEvent(const std::string& eventName, const AnalyticsParams& param) {
  sdk::AttributionValues values;
  // Nulls are left out silently and the rest become text. Names pass unchanged, and no "_count" is
  // added even if nothing remains.
  for (const auto& [key, value] : param)
    if (!std::holds_alternative<std::monostate>(value)) values.emplace_back(key, AnalyticsValueText(value));
  sdk::Attribution().SendEvent(eventName, values);
}

void AttributionService::ConversionCallback() { LogEvent(Prefixed(ConversionEvent())); }

// The application id goes unused here; the developer key is set first and then given again to the
// start call.
void AttributionAndroidService::Init(const std::string& devKey, const std::string&) {
  sdk::IAttributionSdk& s = sdk::Attribution();
  s.SetDevKey(devKey);
  s.StartSdk(devKey, kCallbackObjectName);
  IsInitialized = true;
  LogEvent(Prefixed("_open_session"));
}

void AttributionIosService::Init(const std::string& devKey, const std::string& appId) {
  sdk::IAttributionSdk& s = sdk::Attribution();
  // Both identifiers are set before the conversion data is requested and the launch is tracked.
  s.SetDevKey(devKey);
  s.SetAppId(appId);
  s.GetConversionData();
  s.TrackAppLaunch();
  IsInitialized = true;
  LogEvent(Prefixed("_open_session"));
}

void AttributionEditorService::Init(const std::string&, const std::string&) { LogEvent(Prefixed("_open_session")); }

void AttributionEditorService::LogEvent(const std::string& eventName) {
  engine::Log::Info("[Editor] LogEvent " + eventName);
}

void AttributionEditorService::LogEvent(const std::string&, const AnalyticsParams& param) {
  std::string text;
  // Each pair ends in a comma and a space, the last included: "a=1, b=2, ". Nulls are not skipped
  // here.
  for (const auto& [key, value] : param) text += key + "=" + AnalyticsValueText(value) + ", ";
  engine::Log::Info("[Editor] LogEvent params: " + text);
}

void TrackCallback::Start() {
  // An object that already carries a receiver is not given a second one.
  if (!gameObject()->GetComponent<sdk::AttributionCallbackReceiver>())
    gameObject()->AddComponent<sdk::AttributionCallbackReceiver>();
}
