/*
 * Keeps the process-wide settings in one record, created with its defaults on first use, and
 * resolves packaged-asset URLs against it. The string getters hand out references into that
 * record, so a later setter changes what a held reference reads.
 */
#include "engine/core/Application.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/BuildPaths.h"

namespace engine {
namespace {

struct AppState {
  std::string persistent;
  std::string resources;
  std::string packaged;
  std::string streaming;
  std::string data = "/app/tiltrun";
  std::string platform = "Linux";
  int targetFrameRate = -1;
};

AppState& S() {
  static AppState s = [] {
    AppState a;
    const passwd* account = getpwuid(getuid());
    a.persistent = Application::DefaultPersistentDataPath(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"),
                                                          account ? account->pw_dir : nullptr);
#ifdef TILTRUN_SOURCE_DIR
    // The macro names a pointer variable, not a literal, so one side must become a std::string
    // before the + works.
    a.resources = std::string(TILTRUN_SOURCE_DIR) + "/assets/Resources";
    a.streaming = std::string(TILTRUN_SOURCE_DIR) + "/assets/StreamingAssets";
#endif
    return a;
  }();
  return s;
}

}  // namespace

std::string Application::DefaultPersistentDataPath(const char* xdgDataHome, const char* home, const char* accountHome) {
  // Null and empty both count as not absolute, so XDG_DATA_HOME=data with HOME=/home/u gives
  // /home/u/.local/share/tiltrun.
  auto absolute = [](const char* p) { return p && p[0] == '/'; };
  if (absolute(xdgDataHome)) return std::string(xdgDataHome) + "/tiltrun";
  if (absolute(home)) return std::string(home) + "/.local/share/tiltrun";
  if (absolute(accountHome)) return std::string(accountHome) + "/.local/share/tiltrun";
  return {};
}

const std::string& Application::persistentDataPath() { return S().persistent; }
void Application::SetPersistentDataPath(std::string path) { S().persistent = std::move(path); }
const std::string& Application::resourcesPath() { return S().resources; }
void Application::SetResourcesPath(std::string path) { S().resources = std::move(path); }
const std::string& Application::packagedAssetsPath() { return S().packaged; }
void Application::SetPackagedAssetsPath(std::string path) { S().packaged = std::move(path); }
const std::string& Application::dataPath() { return S().data; }
const std::string& Application::streamingAssetsPath() { return S().streaming; }
const std::string& Application::platform() { return S().platform; }
void Application::SetPlatform(std::string name) { S().platform = std::move(name); }

bool Application::isDebugBuild() {
#ifdef TILTRUN_DEBUG_BUILD
  return true;
#else
  return false;
#endif
}

int Application::targetFrameRate() { return S().targetFrameRate; }
void Application::SetTargetFrameRate(int fps) { S().targetFrameRate = fps; }

// With /pack as the packaged folder, the prefix followed by db/songs.db becomes /pack/db/songs.db.
// A URL shorter than the prefix fails the comparison, so the substr after it stays in range.
std::string PackagedAssetFile(const std::string& url) {
  const std::string prefix = "jar:file://" + Application::dataPath() + "!/assets/";
  if (url.compare(0, prefix.size(), prefix) != 0) return {};
  std::string name = url.substr(prefix.size());
  if (name.empty() || S().packaged.empty()) return {};
  std::filesystem::path rel(name);
  // Joining an absolute path would replace the packaged folder instead of extending it.
  if (rel.is_absolute()) return {};
  // Compared part by part, so a/../b is refused while a name such as a..b passes.
  for (auto& part : rel)
    if (part == "..") return {};
  return (std::filesystem::path(S().packaged) / rel).string();
}

}  // namespace engine
