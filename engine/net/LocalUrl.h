#pragma once
// How a request URL is served, and where a local one lives on disk. Pure string work, so the
// mapping tests without a request.
#include <string>
#include <string_view>

namespace engine {

enum class UrlKind { Http, File, PackagedAsset, Unsupported };

UrlKind ClassifyUrl(std::string_view url);

// The file a "file://" or packaged-asset URL names; empty when the URL names none (another
// scheme, an empty path, a NUL byte, a packaged name leaving the packaged folder).
std::string LocalUrlPath(const std::string& url);

}  // namespace engine
