/*
 * Reads the attribution keys from JSON, writing to `out` only once both have passed their checks.
 */
#include <nlohmann/json.hpp>

#include "engine/io/Json.h"
#include "game/services/attribution/AttributionService.h"

bool AttributionConfiguration::FromJson(const std::string& text, AttributionConfiguration* out, std::string* error) {
  engine::Json j;
  if (!engine::ParseJson(text, &j, error, "installtracker")) return false;
  // A missing "devKey" reads as null and is refused like a non-text.
  if (!j.is_object() || !j.value("devKey", engine::Json()).is_string()) {
    *error = "needs the text \"devKey\"";
    return false;
  }
  if (j.contains("appId") && !j["appId"].is_string()) {
    *error = "\"appId\" is not a text";
    return false;
  }
  out->devKey = j["devKey"].get<std::string>();
  // "appId" is optional and becomes an empty text when absent.
  out->appId = j.contains("appId") ? j["appId"].get<std::string>() : std::string();
  return true;
}
