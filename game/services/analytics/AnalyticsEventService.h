#pragma once
// The kit's analytics sink (the first IAnalytics of the container): cleans event and parameter
// names, converts values to the analytics SDK's three kinds and sends them while enabled. Each
// switch to on sends the initialisation event and counts the launch in "vtr_open_session".
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "game/services/core/IAnalytics.h"
#include "game/services/core/IStartup.h"
#include "sdk/analytics/AnalyticsBackend.h"

class ICloudAnalytics : public IAnalytics {
 public:
  virtual bool Enable() const = 0;
  virtual void SetEnable(bool value) = 0;
  virtual void LogEvent(const std::string& eventName, const std::vector<sdk::AnalyticsParameter>& parameters) = 0;
  using IAnalytics::LogEvent;
};

class AnalyticsEventService : public engine::Behaviour, public ICloudAnalytics, public IStartup {
 public:
  static constexpr const char* vtrSession = "vtr_open_session";
  static constexpr const char* kInitializeEvent = "ta_analytics_initialize";

  void Startup() override { SetEnable(true); }
  bool Enable() const override { return m_isEnable; }
  void SetEnable(bool value) override;
  void LogEvent(const std::string& eventName) override;
  void LogEvent(const std::string& eventName, const AnalyticsParams& param) override;
  void LogEvent(const std::string& eventName, const std::vector<sdk::AnalyticsParameter>& parameters) override;
  unsigned UpdatePhases() const override { return 0; }

  // Spaces and hyphens become underscores; nothing else changes.
  static std::string ValidateEventName(std::string inputStr);

 private:
  bool m_isEnable = false;
};
