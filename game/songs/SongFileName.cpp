/*
 * Decides whether a song name may become a file name in the cache folder, and builds the path of
 * that file. The rules sit in IsSafeSongName; CheckSongName adds only the error log. SongCachePath
 * joins its parts without checking them, so the name has to pass one of the two checks first.
 */
#include "game/songs/SongFileName.h"

#include <filesystem>

#include "engine/core/Application.h"
#include "engine/core/Log.h"

bool IsSafeSongName(const std::string& name, std::string* reason) {
  auto refuse = [&](const char* why) {
    if (reason) *reason = why;
    return false;
  };
  if (name.empty()) return refuse("it is empty");
  // The limit works out as 255 - 17 = 238 and counts bytes, so a three-byte UTF-8 character uses
  // up three of them.
  if (name.size() > kMaxSongNameBytes) {
    static const std::string tooLong = "it is longer than " + std::to_string(kMaxSongNameBytes) + " bytes";
    return refuse(tooLong.c_str());
  }
  for (char c : name) {
    // Where char is signed, a UTF-8 byte such as 0xE4 is negative and would fall under the 0x20
    // test below without this cast.
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\') return refuse("it holds a path separator");
    if (u == 0) return refuse("it holds a NUL character");
    if (u < 0x20 || u == 0x7F) return refuse("it holds a control character");
  }
  if (name.find("..") != std::string::npos) return refuse("it holds \"..\"");
  return true;
}

std::string SongCachePath(const std::string& name, const std::string& extension) {
  return (std::filesystem::path(engine::Application::persistentDataPath()) / (name + extension)).string();
}

namespace {
// Shows a refused name with its unprintable bytes escaped, so the log line itself stays clean.
std::string Printable(const std::string& name) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
      out += "\\x";
      // High half first, then low: a line feed (0x0A) is shown as \x0a.
      out += hex[u >> 4];
      out += hex[u & 15];
    } else {
      out += c;
    }
  }
  return out;
}
}  // namespace

bool CheckSongName(const std::string& name, const char* operation) {
  std::string reason;
  if (IsSafeSongName(name, &reason)) return true;
  engine::Log::Error(std::string(operation) + ": refused song name \"" + Printable(name) + "\": " + reason);
  return false;
}
