// The cloud SDK's readers of JSON: its settings file, push message files and served remote
// configurations. Kept apart from the clients so that they can be fuzzed alone.
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/io/Json.h"
#include "sdk/cloud/LocalCloud.h"

namespace sdk {

bool ParseCloudSettings(const std::string& text, LocalCloudSettings* out, std::string* error) {
  engine::Json j;
  if (!engine::ParseJson(text, &j, error, "cloud.json")) return false;
  // Works on a copy of the caller's settings, so a member the file leaves out keeps the value it
  // had, and a failure at a later member leaves *out untouched.
  LocalCloudSettings s = *out;
  if (!j.is_object()) {
    *error = "cloud.json: the top level is not an object";
    return false;
  }
  if (j.contains("dependencyDelay")) {
    // Zero is allowed and there is no upper limit here; CheckAndFixDependenciesAsync clamps the
    // delay when it uses it. A quoted "0.2" is text and is refused.
    if (!j["dependencyDelay"].is_number() || j["dependencyDelay"].get<double>() < 0) {
      *error = "cloud.json: \"dependencyDelay\" is not a number of seconds";
      return false;
    }
    s.dependencySeconds = j["dependencyDelay"].get<double>();
  }
  if (j.contains("dependencyStatus")) {
    const auto& status = j["dependencyStatus"];
    // Compared as 64 bits before the narrowing to int below: 4294967296 squeezed into a 32-bit int
    // would come out as 0, which is Available. A float such as 3.0 is no integer to the JSON
    // library and is refused too.
    if (!status.is_number_integer() || (!status.is_number_unsigned() && status.get<std::int64_t>() < 0) ||
        status.get<std::uint64_t>() > 7) {
      *error = "cloud.json: \"dependencyStatus\" is not a status from 0 to 7";
      return false;
    }
    s.dependencyStatus = static_cast<DependencyStatus>(j["dependencyStatus"].get<int>());
  }
  if (j.contains("remoteConfigUrl")) {
    if (!j["remoteConfigUrl"].is_string()) {
      *error = "cloud.json: \"remoteConfigUrl\" is not a text";
      return false;
    }
    s.remoteConfigUrl = j["remoteConfigUrl"].get<std::string>();
  }
  *out = s;
  return true;
}

bool LocalMessaging::ParseMessage(const std::string& text, PushMessage* out, std::string* error) {
  engine::Json j;
  if (!engine::ParseJson(text, &j, error)) return false;
  if (!j.is_object()) {
    *error = "a message is a JSON object";
    return false;
  }
  PushMessage m;
  if (j.contains("notification")) {
    const auto& n = j["notification"];
    if (!n.is_object()) {
      *error = "\"notification\" is not an object";
      return false;
    }
    PushNotification shown;
    for (auto [key, field] : {std::pair{"title", &shown.title}, std::pair{"body", &shown.body}}) {
      // A missing title or body leaves that field empty, so {"notification": {}} still sets a
      // notification, with both texts empty.
      if (!n.contains(key)) continue;
      if (!n[key].is_string()) {
        *error = std::string("\"notification\".\"") + key + "\" is not a text";
        return false;
      }
      *field = n[key].get<std::string>();
    }
    m.notification = shown;
  }
  // Unlike in the notification, a sender or link of the wrong kind is dropped without an error:
  // {"from": 5} leaves the sender empty.
  if (j.contains("from") && j["from"].is_string()) m.from = j["from"].get<std::string>();
  if (j.contains("link") && j["link"].is_string()) m.link = j["link"].get<std::string>();
  if (j.contains("data")) {
    if (!j["data"].is_object()) {
      *error = "\"data\" is not an object";
      return false;
    }
    // A value that is not text is kept as its JSON text: 5 becomes "5" and [1,2] becomes "[1,2]".
    for (auto it = j["data"].begin(); it != j["data"].end(); ++it)
      m.data.emplace_back(it.key(), it.value().is_string() ? it.value().get<std::string>() : it.value().dump());
  }
  *out = std::move(m);
  return true;
}

bool LocalRemoteConfig::ParseValues(const std::string& body, const std::string& url,
                                    std::map<std::string, std::string>* values, std::string* error) {
  engine::Json j;
  if (!engine::ParseJson(body, &j, error, url)) return false;
  if (!j.is_object()) {
    *error = url + " is not a JSON object";
    return false;
  }
  // Emptied only once the body has proved to be an object, so a refusal leaves the caller's map
  // alone. An empty object succeeds with no values.
  values->clear();
  for (auto it = j.begin(); it != j.end(); ++it) {
    const auto& v = it.value();
    // Values are stored as text for ConfigValue to read back as the kind asked for. A null, an
    // array or an object gets no entry, so GetValue falls back to that key's default.
    if (v.is_string()) (*values)[it.key()] = v.get<std::string>();
    else if (v.is_boolean()) (*values)[it.key()] = v.get<bool>() ? "true" : "false";
    else if (v.is_number()) (*values)[it.key()] = v.dump();
    else
      engine::Log::Error("RemoteConfig: the value of " + it.key() +
                         " is not a number, a text or true/false; its default stands");
  }
  return true;
}

}  // namespace sdk
