#pragma once
// The kit's analytics sink. Parameters are a map kept in insertion order from a name to a
// loosely typed value: null, text, a 32- or 64-bit integer, a single or double number, or a bool.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

using AnalyticsValue = std::variant<std::monostate, std::string, int32_t, int64_t, float, double, bool>;
using AnalyticsParams = std::vector<std::pair<std::string, AnalyticsValue>>;

// A text field that may be none: none becomes the null value.
inline AnalyticsValue TextValue(const std::optional<std::string>& s) {
  return s ? AnalyticsValue(*s) : AnalyticsValue(std::monostate{});
}
// The value's text form: integers in decimal digits, bools as "True"/"False", null as "".
std::string AnalyticsValueText(const AnalyticsValue& v);

class IAnalytics {
 public:
  virtual ~IAnalytics() = default;
  virtual void LogEvent(const std::string& eventName) = 0;
  // An empty map stands for an absent one.
  virtual void LogEvent(const std::string& eventName, const AnalyticsParams& param) = 0;
};
