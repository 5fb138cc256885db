#pragma once
// The analytics SDK as the services kit sees it: collection switch, events with typed
// parameters (integer, floating point, text) and user properties.
//
// `sdk::Analytics()` is this process's backend: by default the local one, which appends every
// event and user property to "analytics.jsonl" in the data folder, one JSON object a line:
//   {"t": 12.5, "event": "videoads_show", "params": {"level": "0"}}
//   {"t": 0.0, "user_property": "vtr_open_session", "value": "3"}
// where "t" is game time in seconds. Tests swap in their own with SetAnalytics.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace sdk {

struct AnalyticsParameter {
  std::string name;
  std::variant<int64_t, double, std::string> value;
};

class IAnalyticsBackend {
 public:
  virtual ~IAnalyticsBackend() = default;
  virtual void SetAnalyticsCollectionEnabled(bool on) = 0;
  virtual void LogEvent(const std::string& name) = 0;
  virtual void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) = 0;
  virtual void SetUserProperty(const std::string& name, const std::string& value) = 0;
};

// Appends to <data folder>/analytics.jsonl (the folder as it is at each write). A line that
// cannot be written is reported once per failure in the log; the game goes on.
class LocalAnalytics : public IAnalyticsBackend {
 public:
  void SetAnalyticsCollectionEnabled(bool on) override { collecting_ = on; }
  void LogEvent(const std::string& name) override { LogEvent(name, {}); }
  void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) override;
  void SetUserProperty(const std::string& name, const std::string& value) override;
  bool collecting() const { return collecting_; }

 private:
  bool collecting_ = false;
};

IAnalyticsBackend& Analytics();
void SetAnalytics(std::shared_ptr<IAnalyticsBackend> backend);

}  // namespace sdk
