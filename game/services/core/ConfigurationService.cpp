/*
 * Fetches a configuration's text for GetConfiguration and logs a missing asset here, so the
 * template just returns none.
 */
#include "game/services/core/ConfigurationService.h"

#include "engine/resources/Resources.h"

std::optional<std::string> ConfigurationService::LoadAsset(const char* name) {
  auto asset = engine::Resources::LoadText(name);
  if (!asset) {
    engine::Log::Error(std::string("Could not found ") + name + " asset");
    return std::nullopt;
  }
  return asset->text;
}
