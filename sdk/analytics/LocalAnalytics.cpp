/*
 * Turns each event or user property into a JSON object stamped with game time and hands it to
 * AppendRecord as one line. The process's backend is kept here too, made on first use unless one
 * was set.
 */
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "sdk/LineFile.h"
#include "sdk/analytics/AnalyticsBackend.h"

namespace sdk {

namespace {
std::shared_ptr<IAnalyticsBackend>& Current() {
  static std::shared_ptr<IAnalyticsBackend> backend;
  return backend;
}

// A year of a player's events is far under this; a file that reaches it keeps its newest half.
constexpr std::uint64_t kMaxFileBytes = std::uint64_t{4} << 20;

void AppendLine(const nlohmann::ordered_json& j) {
  // dump() without an indent puts no line breaks in its output and escapes those inside text, so a
  // record stays on one line.
  AppendRecord("analytics", "analytics.jsonl", j.dump(), kMaxFileBytes);
}
}  // namespace

IAnalyticsBackend& Analytics() {
  if (!Current()) Current() = std::make_shared<LocalAnalytics>();
  return *Current();
}
void SetAnalytics(std::shared_ptr<IAnalyticsBackend> backend) { Current() = std::move(backend); }

void LocalAnalytics::LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) {
  // Made an object explicitly, so an event without parameters is written with {} and not null.
  nlohmann::ordered_json params = nlohmann::ordered_json::object();
  // Each value keeps its own type, so integer 3 is written as 3 and text "3" in quotes. A repeated
  // name keeps the last value.
  for (const AnalyticsParameter& p : parameters) std::visit([&](const auto& v) { params[p.name] = v; }, p.value);
  nlohmann::ordered_json j = {{"t", engine::Time::timeAsDouble()}, {"event", name}, {"params", std::move(params)}};
  AppendLine(j);
}

void LocalAnalytics::SetUserProperty(const std::string& name, const std::string& value) {
  AppendLine({{"t", engine::Time::timeAsDouble()}, {"user_property", name}, {"value", value}});
}

}  // namespace sdk
