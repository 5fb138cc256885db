#pragma once
// The running platform's identifier as the services kit numbers platforms: 0 desktop editor on
// macOS, 7 desktop editor on Windows, 8 iOS device, 11 Android device. Chosen with --platform
// android|ios|windows|mac; the desktop build stands in for the Android build, so by default 11.
#include <string>

constexpr int kPlatformMac = 0;
constexpr int kPlatformWindows = 7;
constexpr int kPlatformIos = 8;
constexpr int kPlatformAndroid = 11;

int RunningPlatformId();
// -1 for a name that is none of the four.
int PlatformIdFromName(const std::string& name);
