/*
 * Parses through nlohmann's throwing parser and turns a parse error into false with a message,
 * leaving `out` unassigned.
 */
#include "engine/io/Json.h"

#include <nlohmann/json.hpp>

namespace engine {

bool ParseJson(std::string_view text, Json* out, std::string* error, std::string_view source) {
  try {
    *out = nlohmann::json::parse(text.begin(), text.end());
    return true;
  } catch (const nlohmann::json::parse_error& e) {
    if (error) *error = std::string(source.empty() ? "JSON" : source) + ": " + e.what();
    return false;
  }
}

}  // namespace engine
