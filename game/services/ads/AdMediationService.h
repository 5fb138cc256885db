#pragma once
// Starts the advert network once, in the container's start-up pass, with the application key
// of its configuration asset "admediator", and passes the application's pause on to it.
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "game/services/core/IStartup.h"

struct AdMediationConfiguration {
  std::string appKeyIos;
  std::string appKeyAndroid;
  bool consent = false;

  // The key of the running platform.
  const std::string& GetKey() const;
  static bool FromJson(const std::string& text, AdMediationConfiguration* out, std::string* error);
};

class AdMediationService : public engine::Behaviour, public IStartup {
 public:
  static constexpr const char* kConfigurationName = "admediator";

  std::optional<AdMediationConfiguration> configuration;

  void Startup() override;
  void OnApplicationPause(bool isPaused) override;
  unsigned UpdatePhases() const override { return 0; }
};
