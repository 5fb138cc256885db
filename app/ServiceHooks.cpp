/*
 * Connects the haptics plugin and the remote configuration to game data through callbacks, which
 * look up the current setting and song links when they are called.
 */
#include "app/ServiceHooks.h"

#include "game/run/Vibration.h"
#include "game/songs/CatalogUrl.h"
#include "game/tables/RefSong.h"
#include "sdk/cloud/LocalCloud.h"
#include "sdk/haptics/Haptics.h"

std::string RemoteConfigUrlBeside(const std::string& songLink) {
  size_t slash = songLink.rfind('/');
  size_t scheme = songLink.find("://");
  if (slash == std::string::npos || scheme == std::string::npos || slash < scheme + 3) return "";
  return songLink.substr(0, slash + 1) + "remote_config.json";
}

void InstallServiceHooks() {
  sdk::Haptics().SetHapticsActive(Vibration::IsOn());
  Vibration::SetSink([](bool heavy) {
    sdk::IHaptics& h = sdk::Haptics();
    // Repeated before each pulse, so a setting changed since installation holds.
    h.SetHapticsActive(Vibration::IsOn());
    if (heavy) h.HeavyImpact();
    else h.LightImpact();
  });
  sdk::LocalRemoteConfig::SetUrlProvider([]() -> std::string {
    // The first song with a link decides the folder.
    for (const auto& entry : RefSong::cacheMap)
      // Beside the songs as they are fetched: a catalog URL moves it with them.
      if (entry.second && !entry.second->Link.empty()) return RemoteConfigUrlBeside(CatalogLink(entry.second->Link));
    return "";
  });
}
