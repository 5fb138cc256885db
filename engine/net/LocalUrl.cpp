/*
 * Sorts request URLs by their scheme prefix and turns local ones into a file path; an empty path
 * means there is nothing to open, which the caller must check.
 */
#include "engine/net/LocalUrl.h"

#include <cctype>

#include "engine/core/Application.h"

namespace engine {
namespace {

// Only text is lowered, so prefix must be given in lower case. The cast is needed because tolower
// is undefined for negative char values.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

constexpr std::string_view kFile = "file://";
constexpr std::string_view kPackaged = "jar:file://";

}  // namespace

UrlKind ClassifyUrl(std::string_view url) {
  if (StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://")) return UrlKind::Http;
  if (StartsWithNoCase(url, kPackaged)) return UrlKind::PackagedAsset;
  if (StartsWithNoCase(url, kFile)) return UrlKind::File;
  return UrlKind::Unsupported;
}

std::string LocalUrlPath(const std::string& url) {
  // C file calls stop at a NUL, so such a path would open a different file than the URL names.
  if (url.find('\0') != std::string::npos) return {};
  switch (ClassifyUrl(url)) {
    case UrlKind::PackagedAsset:
      return PackagedAssetFile(url);
    case UrlKind::File: {
      std::string path = url.substr(kFile.size());
      // "file://localhost/x" names "/x", as every file URL reader agrees.
      if (path.rfind("localhost/", 0) == 0) path.erase(0, std::string_view("localhost").size());
      return path;
    }
    case UrlKind::Http:
    case UrlKind::Unsupported:
      break;
  }
  return {};
}

}  // namespace engine
