/*
 * Writes analytics events and user properties as JSON lines, stamped with game time, and holds the
 * process's current backend. Both kinds of record go through AppendLine, which opens, writes and
 * closes the file for one line at a time under a lock. The backend slot is filled on first use, so
 * a backend set before that is used from the start.
 */
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/io/FileUtil.h"
#include "sdk/analytics/AnalyticsBackend.h"

namespace sdk {

namespace {
std::shared_ptr<IAnalyticsBackend>& Current() {
  static std::shared_ptr<IAnalyticsBackend> backend;
  return backend;
}

void AppendLine(const nlohmann::ordered_json& j) {
  static std::mutex lock;
  std::lock_guard<std::mutex> hold(lock);
  std::string path = engine::PathCombine(engine::Application::persistentDataPath(), "analytics.jsonl");
  std::string line = j.dump() + "\n";
  FILE* f = std::fopen(path.c_str(), "ab");
  bool ok = f && std::fwrite(line.data(), 1, line.size(), f) == line.size();
  // Buffered bytes may be written only at close, so a failing close counts as a failed append.
  if (f && std::fclose(f) != 0) ok = false;
  if (!ok) engine::Log::Error("analytics: cannot append to " + path);
}
}  // namespace

IAnalyticsBackend& Analytics() {
  if (!Current()) Current() = std::make_shared<LocalAnalytics>();
  return *Current();
}
void SetAnalytics(std::shared_ptr<IAnalyticsBackend> backend) { Current() = std::move(backend); }

void LocalAnalytics::LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) {
  nlohmann::ordered_json params = nlohmann::ordered_json::object();
  // Visiting keeps the value's own type: integer 3 is written as 3, text "3" with quotes. A
  // repeated name keeps its last value.
  for (const AnalyticsParameter& p : parameters) std::visit([&](const auto& v) { params[p.name] = v; }, p.value);
  nlohmann::ordered_json j = {{"t", engine::Time::timeAsDouble()}, {"event", name}, {"params", std::move(params)}};
  AppendLine(j);
}

void LocalAnalytics::SetUserProperty(const std::string& name, const std::string& value) {
  AppendLine({{"t", engine::Time::timeAsDouble()}, {"user_property", name}, {"value", value}});
}

}  // namespace sdk
