/*
 * Sends events to the analytics SDK while the enabled flag is set. The overload taking a parameter
 * map converts its values and hands over to one of the other two, which check the flag and call
 * the SDK. Standard exceptions from those calls are logged and go no further, so a failed event
 * does not disturb the game.
 */
#include "game/services/analytics/AnalyticsEventService.h"

#include <exception>

#include "engine/core/Application.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/io/Prefs.h"
#include "game/services/core/Bootstrap.h"
#include "game/services/core/DoOnMainThread.h"

TILTRUN_COMPONENT(AnalyticsEventService);

// Works on its own copy: "song-id 1" gives "song_id_1". A second pass changes nothing, which
// matters because the map overload cleans a name that the next overload cleans again.
std::string AnalyticsEventService::ValidateEventName(std::string s) {
  for (char& c : s)
    if (c == ' ' || c == '-') c = '_';
  return s;
}

void AnalyticsEventService::SetEnable(bool value) {
  // Set before the initialisation event below, which LogEvent would otherwise drop.
  m_isEnable = value;
  if (!value) return;
  sdk::Analytics().SetAnalyticsCollectionEnabled(true);
  engine::Log::Info("Analytics: enabling the analytics collection");
  LogEvent(kInitializeEvent);
  // The launch count touches the preferences: on the main thread, at the next frame. Counted as
  // an increment, so games sharing a data folder each count their own launch; it stops at the
  // largest int rather than turning negative.
  auto session = [] {
    // The lambda captures nothing, so it can run later without depending on this service still
    // existing.
    int32_t count = engine::Prefs::AddInt(vtrSession, 1);
    sdk::Analytics().SetUserProperty(vtrSession, std::to_string(count));
  };
  // Without the queue service the count is made at once, on the calling thread.
  if (Bootstrap::GetService<DoOnMainThread>()) DoOnMainThread::QueueOnMainThread(session);
  else session();
}

void AnalyticsEventService::LogEvent(const std::string& eventName) {
  std::string name = ValidateEventName(eventName);
  if (!m_isEnable) return;
  try {
    sdk::Analytics().LogEvent(name);
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("Analytics LogEvent failed: ") + e.what());
  }
}

void AnalyticsEventService::LogEvent(const std::string& eventName,
                                     const std::vector<sdk::AnalyticsParameter>& parameters) {
  // Logged before the enabled check and with the raw name, so debug logs also show events that are
  // not sent.
  if (engine::Application::isDebugBuild()) engine::Log::Info(eventName);
  std::string name = ValidateEventName(eventName);
  if (!m_isEnable) return;
  try {
    sdk::Analytics().LogEvent(name, parameters);
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("Analytics LogEvent failed: ") + e.what());
  }
}

void AnalyticsEventService::LogEvent(const std::string& eventName, const AnalyticsParams& param) {
  std::string name = ValidateEventName(eventName);
  if (param.empty()) {
    LogEvent(name);
    return;
  }
  std::vector<sdk::AnalyticsParameter> parameters;
  for (const auto& [key, value] : param) {
    // A null is skipped with a warning while the other parameters still go out; if all are null,
    // the event is sent with an empty list.
    if (std::holds_alternative<std::monostate>(value)) {
      engine::Log::Warning("Parameter " + key + " is null");
      continue;
    }
    std::string pname = ValidateEventName(key);
    // Whole numbers stay int64_t and a float is widened to double, so 0.5f arrives as 0.5; every
    // remaining kind is sent as text.
    if (auto* i64 = std::get_if<int64_t>(&value)) parameters.push_back({pname, *i64});
    else if (auto* f = std::get_if<float>(&value)) parameters.push_back({pname, static_cast<double>(*f)});
    else if (auto* d = std::get_if<double>(&value)) parameters.push_back({pname, *d});
    else parameters.push_back({pname, AnalyticsValueText(value)});
  }
  LogEvent(name, parameters);
}
