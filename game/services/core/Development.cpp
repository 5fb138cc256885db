/*
 * Routes development messages to the engine's log behind an atomic switch, and turns analytics
 * values into text. The number conversions look for the shortest text that parses back to the same
 * value.
 */
#include "game/services/core/Development.h"

#include <cstdio>
#include <cstdlib>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "game/services/core/IAnalytics.h"

void Development::Log(std::string_view message, LogType type) {
  if (!IsActiveLog()) return;
  switch (type) {
    case LogType::Error:
    case LogType::Exception:
      engine::Log::Error(message);
      break;
    case LogType::Warning:
      engine::Log::Warning(message);
      break;
    case LogType::Log:
      engine::Log::Info(message);
      break;
    case LogType::Assert:
      break;
  }
}

void Development::SetActiveLog(bool isActive) {
  // In a debug build the result is true even when isActive is false. Relaxed order is enough
  // because the flag guards no other data.
  isActiveLog.store(isActive || engine::Application::isDebugBuild(), std::memory_order_relaxed);
}

std::string AnalyticsValueText(const AnalyticsValue& v) {
  // One overload per alternative of the variant; std::visit picks by the held type, so a bool
  // prints as a word and not as 1 or 0.
  struct Text {
    std::string operator()(std::monostate) const { return ""; }
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(int32_t i) const { return std::to_string(i); }
    std::string operator()(int64_t i) const { return std::to_string(i); }
    std::string operator()(bool b) const { return b ? "True" : "False"; }
    std::string operator()(double d) const {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.17g", d);
      // The shortest form that reads back the same.
      for (int p = 1; p <= 17; ++p) {
        char shortBuf[32];
        std::snprintf(shortBuf, sizeof shortBuf, "%.*g", p, d);
        // For 0.25 one digit gives "0.2", which fails, and two give "0.25". For 100 one digit
        // gives "1e+02", which already reads back equal and is returned.
        if (std::strtod(shortBuf, nullptr) == d) return shortBuf;
      }
      // Seventeen digits restore any finite double, so this is reached by NaN, which never
      // compares equal.
      return buf;
    }
    std::string operator()(float f) const {
      for (int p = 1; p <= 9; ++p) {
        char shortBuf[32];
        // Compared as a float, 0.1f matches at "0.1"; compared as a double it would need more
        // digits.
        std::snprintf(shortBuf, sizeof shortBuf, "%.*g", p, static_cast<double>(f));
        if (std::strtof(shortBuf, nullptr) == f) return shortBuf;
      }
      return std::to_string(f);
    }
  };
  return std::visit(Text{}, v);
}
