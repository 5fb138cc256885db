#pragma once
// Loads a service's configuration asset: the text resource named by the service class's
// configuration mark (a static `kConfigurationName`), read as the record type asked for
// (a static `FromJson`). No cache: each call loads again.
#include <optional>
#include <string>

#include "engine/core/Log.h"
#include "game/services/core/PlainService.h"

class ConfigurationService : public PlainService {
 public:
  template <class TService, class TConfig>
  std::optional<TConfig> GetConfiguration() {
    const char* name = ConfigurationNameOf<TService>();
    if (!name) return std::nullopt;
    std::optional<std::string> text = LoadAsset(name);
    if (!text) return std::nullopt;
    TConfig config;
    std::string error;
    if (!TConfig::FromJson(*text, &config, &error)) {
      engine::Log::Error(std::string("Configuration ") + name + ": " + error);
      return std::nullopt;
    }
    return config;
  }

  template <class TService>
  static const char* ConfigurationNameOf() {
    if constexpr (requires { TService::kConfigurationName; }) return TService::kConfigurationName;
    else return nullptr;
  }

 private:
  // The asset's text, or none with the line "Could not found <name> asset".
  static std::optional<std::string> LoadAsset(const char* name);
};
