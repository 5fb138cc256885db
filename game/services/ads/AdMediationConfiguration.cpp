/*
 * Turns the advert configuration's JSON text into its struct, checking every field before writing
 * any, so a failed parse leaves `out` as it was.
 */
#include <nlohmann/json.hpp>

#include "engine/io/Json.h"
#include "game/services/ads/AdMediationService.h"

bool AdMediationConfiguration::FromJson(const std::string& text, AdMediationConfiguration* out, std::string* error) {
  engine::Json j;
  if (!engine::ParseJson(text, &j, error, "admediator")) return false;
  // The object test comes first because value() throws on other kinds; a missing key yields null
  // and fails as a non-text does.
  if (!j.is_object() || !j.value("appKeyAndroid", engine::Json()).is_string() ||
      !j.value("appKeyIos", engine::Json()).is_string()) {
    *error = "needs the texts \"appKeyAndroid\" and \"appKeyIos\"";
    return false;
  }
  if (j.contains("consent") && !j["consent"].is_boolean()) {
    *error = "\"consent\" is not true or false";
    return false;
  }
  out->appKeyAndroid = j["appKeyAndroid"].get<std::string>();
  out->appKeyIos = j["appKeyIos"].get<std::string>();
  // Left out, consent counts as false.
  out->consent = j.contains("consent") && j["consent"].get<bool>();
  return true;
}
