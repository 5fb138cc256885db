/*
 * Holds one process-wide base URL and rewrites song links with it. SetCatalogUrl checks the base
 * and stores it without trailing slashes, because CatalogLink appends a path that brings its own
 * leading slash. NotesLink works on the text alone and ignores the stored base.
 */
#include "game/songs/CatalogUrl.h"

#include <algorithm>

#include "engine/net/LocalUrl.h"

namespace {
std::string& Stored() {
  static std::string url;
  return url;
}
}  // namespace

bool SetCatalogUrl(const std::string& url, std::string* error) {
  if (!url.empty()) {
    const engine::UrlKind kind = engine::ClassifyUrl(url);
    const bool web = kind == engine::UrlKind::Http;
    if (!web && kind != engine::UrlKind::File) {
      if (error) *error = "a catalog URL starts with http://, https:// or file://, not \"" + url + "\"";
      return false;
    }
    const std::size_t rest = url.find("://") + 3;
    if (url.size() <= rest || (web && url[rest] == '/') || url.find_first_of("?#") != std::string::npos) {
      if (error) *error = "\"" + url + "\" names no " + (web ? "host" : "folder") + " (or holds a query)";
      return false;
    }
  }
  std::string trimmed = url;
  while (!trimmed.empty() && trimmed.back() == '/' && trimmed.size() > trimmed.find("://") + 3) trimmed.pop_back();
  Stored() = trimmed;
  return true;
}

const std::string& CatalogUrl() { return Stored(); }

std::string CatalogLink(const std::string& link) {
  const std::string& base = Stored();
  if (base.empty() || engine::ClassifyUrl(link) != engine::UrlKind::Http) return link;
  const std::size_t host = link.find("://") + 3;
  const std::size_t path = link.find('/', host);
  return base + (path == std::string::npos ? "/" : link.substr(path));
}

std::string NotesLink(const std::string& audioLink) {
  // npos is the largest size_t, so min gives the earlier mark, or the whole link when neither
  // occurs.
  const size_t pathEnd = std::min(audioLink.find('?'), audioLink.find('#'));
  const std::string path = audioLink.substr(0, pathEnd);
  const size_t file = path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1;
  // The length test comes first: it keeps size() - 4 from wrapping around and the suffix inside
  // the file name.
  if (path.size() < file + 4 || path.compare(path.size() - 4, 4, ".mp3") != 0) return audioLink;
  return path.substr(0, path.size() - 4) + ".bin" + audioLink.substr(path.size());
}
