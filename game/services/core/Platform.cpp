/*
 * Translates the engine's platform name into the kit's number.
 */
#include "game/services/core/Platform.h"

#include "engine/core/Application.h"

int PlatformIdFromName(const std::string& name) {
  if (name == "android") return kPlatformAndroid;
  if (name == "ios") return kPlatformIos;
  if (name == "windows") return kPlatformWindows;
  if (name == "mac") return kPlatformMac;
  return -1;
}

int RunningPlatformId() {
  int id = PlatformIdFromName(engine::Application::platform());
  // An unknown name counts as Android. Zero is a valid identifier (mac), so only negatives fall
  // back.
  return id < 0 ? kPlatformAndroid : id;
}
