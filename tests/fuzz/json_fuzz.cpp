// libFuzzer entry for every reader of JSON the game takes from outside: the preferences file,
// ads.json, cloud.json, push message files, served remote configurations and the service switch
// and configuration assets. Built by scripts/fuzz-json.sh. Besides the sanitizers' checks: no
// reader throws, each either accepts or says why not, and whatever is accepted can be written
// back out and read again as the same value.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/io/Json.h"
#include "engine/io/Prefs.h"
#include "game/services/ads/AdMediationService.h"
#include "game/services/attribution/AttributionService.h"
#include "game/services/core/ServiceConfigurations.h"
#include "sdk/ads/LocalAdMediation.h"
#include "sdk/cloud/LocalCloud.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// Each reader accepts, or refuses with a reason.
template <class F>
void Reader(F read) {
  std::string error;
  if (!read(&error)) Check(!error.empty());
}

std::string& PrefsFolder() {
  static std::string folder;
  return folder;
}

void RemoveFolder() {
  std::error_code ec;
  std::filesystem::remove_all(PrefsFolder(), ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::SetEcho(false);
  char name[] = "/tmp/tiltrun-json-fuzz-XXXXXX";
  PrefsFolder() = mkdtemp(name) ? name : "/tmp";
  engine::Application::SetPersistentDataPath(PrefsFolder());
  std::atexit(RemoveFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  for (bool clamp : {false, true}) {
    engine::JsonLimits limits;
    limits.clampHugeNumbers = clamp;
    engine::Json j;
    std::string error;
    if (!engine::ParseJson(text, &j, &error, "fuzz", limits)) {
      Check(!error.empty());
      continue;
    }
    engine::Json again;
    Check(engine::ParseJson(j.dump(), &again, &error, "again") && again == j);
  }

  Reader([&](std::string* e) {
    sdk::LocalCloudSettings s;
    return sdk::ParseCloudSettings(text, &s, e);
  });
  Reader([&](std::string* e) {
    sdk::PushMessage m;
    return sdk::LocalMessaging::ParseMessage(text, &m, e);
  });
  Reader([&](std::string* e) {
    std::map<std::string, std::string> values;
    return sdk::LocalRemoteConfig::ParseValues(text, "fuzz", &values, e);
  });
  Reader([&](std::string* e) {
    sdk::LocalAdSettings s;
    return sdk::ParseAdSettings(text, &s, e);
  });
  Reader([&](std::string* e) {
    ServiceConfigurations s;
    return ServiceConfigurations::Parse(text, &s, e);
  });
  Reader([&](std::string* e) {
    AdMediationConfiguration c;
    return AdMediationConfiguration::FromJson(text, &c, e);
  });
  Reader([&](std::string* e) {
    AttributionConfiguration c;
    return AttributionConfiguration::FromJson(text, &c, e);
  });

  // The preferences are read from their file, as at a start.
  const std::string path = PrefsFolder() + "/prefs.json";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  engine::Prefs::Reload();
  engine::Prefs::GetInt("MUSIC", 1);
  engine::Prefs::GetFloat("SensitiveKey", 1.0f);
  engine::Prefs::GetString("LANG", "en");
  // A damaged file is moved aside: keep the folder from filling up.
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(PrefsFolder(), ec))
    if (e.path().filename() != "prefs.json") std::filesystem::remove(e.path(), ec);
  return 0;
}
