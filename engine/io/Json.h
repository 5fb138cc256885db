#pragma once
// JSON for the engine and the game (nlohmann). Headers use the forward declaration; include
// <nlohmann/json.hpp> only in the .cpp files that read or write JSON.
//
// Everything the game reads from outside (files in the data folder, answers from servers) goes
// through ParseJson, which never throws and refuses before parsing what would harm a reader later:
// text larger than a limit, and nesting deeper than a limit (copying or dumping a deeply nested
// value recurses once per level, and 100,000 levels overflow the stack).
#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace engine {

using Json = nlohmann::json;

struct JsonLimits {
  std::size_t maxBytes = std::size_t{1} << 20;
  int maxDepth = 64;
  // A number too large for a double (1e999) reads as the largest double of its sign instead of
  // failing the whole document, so a reader can refuse that one value alone.
  bool clampHugeNumbers = false;
};

// Parses `text`; false with a message naming `source` (and the position) when it is not valid
// JSON, is too large or too deep, or holds a number out of range.
bool ParseJson(std::string_view text, Json* out, std::string* error, std::string_view source = {},
               const JsonLimits& limits = {});

// The deepest nesting of arrays and objects in `text` (strings are skipped), counted up to
// `stopAt`; a text that is not JSON is measured all the same.
int JsonNestingDepth(std::string_view text, int stopAt);

}  // namespace engine
