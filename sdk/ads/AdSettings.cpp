/*
 * Turns the text of the settings file into a LocalAdSettings: it parses the text, checks the kind
 * of each known key, then the ranges, and writes to the caller's struct only when all of that has
 * passed.
 */
#include <nlohmann/json.hpp>

#include "engine/io/Json.h"
#include "sdk/ads/LocalAdMediation.h"

namespace sdk {

bool ParseAdSettings(const std::string& text, LocalAdSettings* out, std::string* error) {
  engine::Json j;
  if (!engine::ParseJson(text, &j, error, "ads.json")) return false;
  if (!j.is_object()) {
    if (error) *error = "ads.json: the top level is not an object";
    return false;
  }
  // The copy starts from the caller's values, so an absent key keeps its value and an early return
  // leaves *out untouched.
  LocalAdSettings s = *out;
  struct Flag {
    const char* key;
    bool* value;
  };
  struct Number {
    const char* key;
    double* value;
  };
  for (Flag f : {Flag{"fill", &s.fill}, Flag{"bannerFill", &s.bannerFill}, Flag{"showFails", &s.showFails}}) {
    if (!j.contains(f.key)) continue;
    if (!j[f.key].is_boolean()) {
      if (error) *error = std::string("ads.json: \"") + f.key + "\" is not true or false";
      return false;
    }
    *f.value = j[f.key].get<bool>();
  }
  for (Number n : {Number{"loadDelay", &s.loadSeconds}, Number{"videoSeconds", &s.videoSeconds},
                   Number{"interstitialSeconds", &s.interstitialSeconds}, Number{"skipAt", &s.skipAt},
                   Number{"closeAfter", &s.closeAfter}}) {
    if (!j.contains(n.key)) continue;
    if (!j[n.key].is_number()) {
      if (error) *error = std::string("ads.json: \"") + n.key + "\" is not a number";
      return false;
    }
    *n.value = j[n.key].get<double>();
  }
  // A loadDelay of 0 passes but a videoSeconds of 0 does not. skipAt and closeAfter may be
  // negative, which Tick takes as no skip and no self-closing.
  if (s.loadSeconds < 0 || s.videoSeconds <= 0 || s.interstitialSeconds <= 0) {
    if (error) *error = "ads.json: delays must not be negative and lengths must be positive";
    return false;
  }
  *out = s;
  return true;
}

}  // namespace sdk
