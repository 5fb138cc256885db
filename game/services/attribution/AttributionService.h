#pragma once
// Install attribution: starts the attribution SDK with the developer key of the configuration
// asset "installtracker" and reports one session-open event at every launch. One variant per
// platform; the desktop editor variants only write log lines. It is also an IAnalytics, so the
// kit's events reach the attribution SDK (as text) when it is the first sink in the container.
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "game/services/core/IAnalytics.h"
#include "game/services/core/IStartup.h"

struct AttributionConfiguration {
  std::string devKey;
  std::string appId;
  static bool FromJson(const std::string& text, AttributionConfiguration* out, std::string* error);
};

class IAttributionService : public IAnalytics {
 public:
  virtual void Init(const std::string& devKey, const std::string& appId) = 0;
  virtual void ConversionCallback() = 0;
};

class AttributionService : public engine::Behaviour, public IAttributionService, public IStartup {
 public:
  static constexpr const char* kConfigurationName = "installtracker";
  static constexpr const char* kCallbackObjectName = "InstallTrackerCallbacks";
  // Event names and value keys carry the attribution SDK's prefix.
  static std::string Prefixed(const char* rest);

  std::optional<AttributionConfiguration> configuration;
  bool IsInitialized = false;

  void Startup() override;
  void LogEvent(const std::string& eventName) override;
  void LogEvent(const std::string& eventName, const AnalyticsParams& param) override;
  void ConversionCallback() override;
  unsigned UpdatePhases() const override { return 0; }

 protected:
  virtual const char* ConversionEvent() const = 0;
};

class AttributionAndroidService : public AttributionService {
 public:
  void Init(const std::string& devKey, const std::string& appId) override;

 protected:
  const char* ConversionEvent() const override { return "_android_conversion"; }
};

class AttributionIosService : public AttributionService {
 public:
  void Init(const std::string& devKey, const std::string& appId) override;

 protected:
  const char* ConversionEvent() const override { return "_ios_conversion"; }
};

class AttributionEditorService : public AttributionService {
 public:
  void Init(const std::string& devKey, const std::string& appId) override;
  void LogEvent(const std::string& eventName) override;
  void LogEvent(const std::string& eventName, const AnalyticsParams& param) override;

 protected:
  const char* ConversionEvent() const override { return "_editor_conversion"; }
};

class AttributionWindowsService : public AttributionEditorService {};
class AttributionMacService : public AttributionEditorService {};

// Hosts the attribution SDK's callback receiver on the object the SDK is told to call back.
class TrackCallback : public engine::Behaviour {
 public:
  void Start() override;
  unsigned UpdatePhases() const override { return 0; }
};
