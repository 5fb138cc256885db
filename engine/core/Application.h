#pragma once
// Process-wide application facts: folders, platform, frame rate, pause state.
// The host fills the folders from the command line before the first scene loads.
#include <string>

namespace engine {

class Application {
 public:
  // Writable per-user folder (songs cache, database, preferences). Created on demand.
  static const std::string& persistentDataPath();
  static void SetPersistentDataPath(std::string path);
  // The default: $XDG_DATA_HOME/tiltrun, else $HOME/.local/share/tiltrun, else the account's home
  // from the user database; relative ones are not taken (they would depend on where the game was
  // started). Empty when there is none of them: the game then needs a folder given to it.
  static std::string DefaultPersistentDataPath(const char* xdgDataHome, const char* home, const char* accountHome);

  // Root of the resource loader ("assets/Resources" of the source tree unless overridden).
  static const std::string& resourcesPath();
  static void SetResourcesPath(std::string path);

  // Folder of packaged assets: what a phone build carries inside its package
  // (the built song database, service configuration). Reached through packaged-asset URLs.
  static const std::string& packagedAssetsPath();
  static void SetPackagedAssetsPath(std::string path);

  // The application's install location as the game sees it; packaged-asset URLs are
  // "jar:file://" + dataPath() + "!/assets/" + name.
  static const std::string& dataPath();

  static const std::string& streamingAssetsPath();

  // Platform identifier ("Linux" unless set with --platform) and the debug-build flag.
  static const std::string& platform();
  static void SetPlatform(std::string name);
  static bool isDebugBuild();

  static int targetFrameRate();
  static void SetTargetFrameRate(int fps);
};

// Maps a packaged-asset URL ("jar:file://<dataPath>!/assets/<name>") to a file path in the
// packaged assets folder. Returns an empty string when the URL is not one of ours or when the
// name tries to leave the folder.
std::string PackagedAssetFile(const std::string& url);

}  // namespace engine
