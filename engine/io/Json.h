#pragma once
// JSON for the engine and the game (nlohmann). Headers use the forward declaration; include
// <nlohmann/json.hpp> only in the .cpp files that read or write JSON.
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace engine {

using Json = nlohmann::json;

// Parses `text`; false with a message naming `source` and the position when it is not valid.
bool ParseJson(std::string_view text, Json* out, std::string* error, std::string_view source = {});

}  // namespace engine
