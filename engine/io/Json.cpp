/*
 * Checks run from cheap to costly: the size, then a scan of the nesting that needs no recursion,
 * then, if the limits ask for it, a rewrite of oversized numbers, and last the library's parser. A
 * refusal at any stage, or an exception from the parser, ends as false with a message.
 */
#include "engine/io/Json.h"

#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace engine {
namespace {

bool IsNumberChar(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

// Replaces each number outside the range of a double by the largest double of its sign.
std::string ClampHugeNumbers(std::string_view text, bool* changed) {
  std::string out;
  out.reserve(text.size());
  bool inString = false;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (inString) {
      out += c;
      // An escaped character is copied together with its backslash, so \" does not end the string
      // and digits inside strings stay untouched.
      if (c == '\\' && i + 1 < text.size()) out += text[++i];
      else if (c == '"') inString = false;
      ++i;
      continue;
    }
    if (c == '"') inString = true;
    if (c != '-' && !(c >= '0' && c <= '9')) {
      out += c;
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end < text.size() && IsNumberChar(text[end])) ++end;
    // The run is taken loosely, so "1-2" is one run. It is copied unchanged unless it reads as
    // infinite, which leaves malformed numbers for the parser to refuse.
    const std::string number(text.substr(i, end - i));
    const double v = std::strtod(number.c_str(), nullptr);
    if (std::isinf(v)) {
      out += v < 0 ? "-1.7976931348623157e308" : "1.7976931348623157e308";
      *changed = true;
    } else {
      out += number;
    }
    i = end;
  }
  return out;
}

}  // namespace

int JsonNestingDepth(std::string_view text, int stopAt) {
  int depth = 0, deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    else if (c == '[' || c == '{') {
      // With maxDepth 64 ParseJson passes 65: the 65th open bracket ends the scan and is refused,
      // while 64 levels pass.
      if (++depth > deepest && (deepest = depth) >= stopAt) return deepest;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // Stray closing brackets must not take the depth below zero, or they would hide real nesting
      // after them.
      --depth;
    }
  }
  return deepest;
}

bool ParseJson(std::string_view text, Json* out, std::string* error, std::string_view source,
               const JsonLimits& limits) {
  const std::string name(source.empty() ? "JSON" : source);
  auto fail = [&](const std::string& why) {
    if (error) *error = name + ": " + why;
    return false;
  };
  if (text.size() > limits.maxBytes)
    return fail("larger than " + std::to_string(limits.maxBytes) + " bytes (" + std::to_string(text.size()) + ")");
  if (JsonNestingDepth(text, limits.maxDepth + 1) > limits.maxDepth)
    return fail("nested deeper than " + std::to_string(limits.maxDepth) + " levels");
  // Declared out here because `text` may come to view it, so it must live until the parse is done.
  std::string clamped;
  if (limits.clampHugeNumbers) {
    bool changed = false;
    clamped = ClampHugeNumbers(text, &changed);
    if (changed) text = clamped;
  }
  // Every failure of the library, not only syntax: a number too large for a double is an
  // out_of_range error, and nothing the game reads may end the game.
  try {
    *out = nlohmann::json::parse(text.begin(), text.end());
    return true;
  } catch (const nlohmann::json::exception& e) {
    return fail(e.what());
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

}  // namespace engine
