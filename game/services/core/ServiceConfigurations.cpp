/*
 * Turns the service switch file's JSON into a list of switches and answers, for a package key,
 * whether that service is on. Parse fills the list and IsEnable scans it in file order. Doubt
 * resolves to on: no list, an empty key and a key without an entry all give true.
 */
#include "game/services/core/ServiceConfigurations.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/io/Json.h"

namespace {
// Folds only ASCII A to Z, so 'A' (65) plus 32 equals 'a' (97); bytes outside that range must
// match exactly.
bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](unsigned char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : static_cast<char>(c);
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}
}  // namespace

bool ServiceConfigurations::IsEnable(const std::string& serviceName) const {
  if (serviceName.empty() || !configs) return true;
  for (const ServiceConfiguration& c : *configs)
    if (EqualsIgnoreCase(c.name, serviceName)) return c.enable;
  return true;
}

bool ServiceConfigurations::Parse(const std::string& text, ServiceConfigurations* out, std::string* error) {
  engine::Json j;
  if (!engine::ParseJson(text, &j, error, "ServiceConfigurations")) return false;
  if (!j.is_object()) {
    *error = "ServiceConfigurations: the top level is not an object";
    return false;
  }
  // Built aside and moved into `out` only at the end, so a bad entry halfway leaves the caller's
  // switches as they were.
  ServiceConfigurations parsed;
  // Without "configs" the list is present but empty, which switches nothing off.
  parsed.configs.emplace();
  if (j.contains("configs")) {
    const auto& list = j["configs"];
    if (!list.is_array()) {
      *error = "ServiceConfigurations: \"configs\" is not a list";
      return false;
    }
    for (const auto& e : list) {
      if (!e.is_object() || !e.contains("name") || !e["name"].is_string() ||
          (e.contains("enable") && !e["enable"].is_boolean())) {
        *error = "ServiceConfigurations: an entry of \"configs\" needs a text \"name\" and a boolean \"enable\"";
        return false;
      }
      // A service is on unless its entry says "enable": false; an entry that does not say is
      // most likely a slip, so it is named.
      const std::string name = e["name"].get<std::string>();
      if (!e.contains("enable"))
        engine::Log::Warning("ServiceConfigurations: the entry for " + name + " has no \"enable\"; it stays on");
      parsed.configs->push_back({name, !e.contains("enable") || e["enable"].get<bool>()});
    }
  }
  *out = std::move(parsed);
  return true;
}
