#include "tools/songserver/SongServer.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace songserver {
namespace fs = std::filesystem;

std::string ContentTypeFor(std::string_view fileName) {
  std::string ext;
  if (auto dot = fileName.rfind('.'); dot != std::string_view::npos) {
    for (char c : fileName.substr(dot + 1)) ext += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (ext == "mp3") return "audio/mpeg";
  if (ext == "bin") return "application/octet-stream";
  if (ext == "mid" || ext == "midi") return "audio/midi";
  if (ext == "txt" || ext == "tsv") return "text/plain; charset=utf-8";
  if (ext == "json") return "application/json";
  if (ext == "png") return "image/png";
  if (ext == "html" || ext == "htm") return "text/html; charset=utf-8";
  // The web build's page.
  if (ext == "wasm") return "application/wasm";
  if (ext == "js") return "text/javascript; charset=utf-8";
  if (ext == "webmanifest") return "application/manifest+json";
  if (ext == "css") return "text/css; charset=utf-8";
  if (ext == "svg") return "image/svg+xml";
  return "application/octet-stream";
}

std::string ResolveUnderRoot(const std::string& root, const std::string& requestPath) {
  if (requestPath.empty() || requestPath[0] != '/') return {};
  if (requestPath.find('\0') != std::string::npos || requestPath.find('\\') != std::string::npos) return {};
  fs::path relative;
  std::size_t start = 1;
  while (start <= requestPath.size()) {
    std::size_t end = requestPath.find('/', start);
    if (end == std::string::npos) end = requestPath.size();
    std::string segment = requestPath.substr(start, end - start);
    if (segment == "." || segment == "..") return {};
    // Empty segments are dropped, so "/songs//a.mp3" gives songs/a.mp3 and "/" leaves `relative`
    // empty, which names no file. No segment can hold a slash, so the append cannot replace the
    // path with an absolute one.
    if (!segment.empty()) relative /= segment;
    start = end + 1;
  }
  if (relative.empty()) return {};
  std::error_code ec;
  fs::path base = fs::canonical(root, ec);
  if (ec) return {};
  // weakly_canonical accepts a path whose last parts do not exist, so a missing file still yields
  // a path here; Serve tests for a regular file itself.
  fs::path target = fs::weakly_canonical(base / relative, ec);
  if (ec) return {};
  // A symlink inside the catalog must not lead out of it either.
  auto [rootEnd, targetIt] = std::mismatch(base.begin(), base.end(), target.begin(), target.end());
  // The comparison goes by path component, not by character: with the root /srv/songs, a target in
  // /srv/songs-old stops at the second name and is refused, although the strings share a prefix.
  if (rootEnd != base.end()) return {};
  return target.string();
}

struct SongServer::Impl {
  std::string root;
  std::string site;
  std::function<void(const std::string&)> log;
  httplib::Server server;

  void Serve(const httplib::Request& req, httplib::Response& res);
};

namespace {

void Plain(httplib::Response& res, int status, const std::string& text) {
  res.status = status;
  res.set_content(text + "\n", "text/plain; charset=utf-8");
}

// Decides between 403 and 404 only, since ResolveUnderRoot refuses these paths as well. Whole
// segments are compared, so a name such as "a..b" passes.
bool HasTraversal(const std::string& path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (path.compare(start, end - start, "..") == 0 && end - start == 2) return true;
    start = end + 1;
  }
  return path.find('\\') != std::string::npos || path.find('\0') != std::string::npos;
}

// A name starting with a dot: a half-written upload (".Name.mp3.part") or a file of the build's own.
bool NamesHidden(const std::string& path) {
  for (std::size_t at = path.find("/."); at != std::string::npos; at = path.find("/.", at + 1))
    if (at + 2 < path.size() && path[at + 2] != '/') return true;
  return false;
}

// A single range that starts past the end of the file cannot be served.
bool RangeUnsatisfiable(const httplib::Ranges& ranges, std::uint64_t size) {
  for (const auto& [first, last] : ranges) {
    // The library marks an absent bound with -1: "bytes=500-" arrives as {500, -1} and
    // "bytes=-500" as {-1, 500}. For a file of 1000 bytes the last valid start is 999.
    if (first >= 0 && static_cast<std::uint64_t>(first) >= size) return true;
    if (first < 0 && last == 0) return true;  // "bytes=-0"
    if (first >= 0 && last >= 0 && last < first) return true;
  }
  return false;
}

// The library listens with a backlog of 5, so a burst of connections waits on retries of the
// handshake: listening again on the same socket with the system's most widens it.
void WidenBacklog(int port) {
  for (int fd = 0; fd < 1024; ++fd) {
    int listening = 0;
    socklen_t len = sizeof listening;
    sockaddr_storage addr{};
    socklen_t alen = sizeof addr;
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &len) != 0 || !listening) continue;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &alen) != 0) continue;
    const int bound = addr.ss_family == AF_INET    ? ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port)
                      : addr.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port)
                                                   : -1;
    if (bound == port) ::listen(fd, SOMAXCONN);
  }
}

constexpr std::size_t kWorkers = 64;

}  // namespace

void SongServer::Impl::Serve(const httplib::Request& req, httplib::Response& res) {
  if (HasTraversal(req.path)) {
    Plain(res, 403, "Forbidden");
    return;
  }
  if (NamesHidden(req.path)) {
    Plain(res, 404, "Not found");
    return;
  }
  std::string file = ResolveUnderRoot(root, req.path);
  std::error_code ec;
  std::string type;
  if ((file.empty() || !fs::is_regular_file(file, ec)) && !site.empty()) {
    // The page's own files, beside the catalog: "/" is its index; a file with a gzip copy beside
    // it (built with the page) goes out compressed to a client that takes gzip.
    file = ResolveUnderRoot(site, req.path == "/" ? "/index.html" : req.path);
    if (!file.empty() && fs::is_regular_file(file, ec)) {
      type = ContentTypeFor(file);
      res.set_header("Vary", "Accept-Encoding");
      res.set_header("Cache-Control", "no-cache");
      res.set_header("X-Content-Type-Options", "nosniff");
      if (req.get_header_value("Accept-Encoding").find("gzip") != std::string::npos &&
          fs::is_regular_file(file + ".gz", ec)) {
        file += ".gz";
        res.set_header("Content-Encoding", "gzip");
      }
    }
  }
  if (file.empty() || !fs::is_regular_file(file, ec)) {
    Plain(res, 404, "Not found");
    return;
  }
  std::uint64_t size = fs::file_size(file, ec);
  auto stream = std::make_shared<std::ifstream>(file, std::ios::binary);
  if (ec || !*stream) {
    Plain(res, 404, "Not found");
    return;
  }
  res.set_header("Accept-Ranges", "bytes");
  // One range is a seek; several are answered with the whole file, as a server may, so that a
  // request of a thousand ranges does not send the file a thousand times. The library decides
  // the answer's form from the request's ranges after this handler.
  if (req.ranges.size() > 1) const_cast<httplib::Request&>(req).ranges.clear();
  if (!req.ranges.empty() && RangeUnsatisfiable(req.ranges, size)) {
    res.status = 416;
    res.set_header("Content-Range", "bytes */" + std::to_string(size));
    return;
  }
  if (type.empty()) type = ContentTypeFor(file);
  if (size == 0) {
    res.set_content("", type);
    return;
  }
  res.set_content_provider(static_cast<std::size_t>(size), type,
                           [stream](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                             char buffer[64 * 1024];
                             stream->clear();
                             stream->seekg(static_cast<std::streamoff>(offset));
                             std::size_t want = std::min(length, sizeof buffer);
                             stream->read(buffer, static_cast<std::streamsize>(want));
                             std::streamsize got = stream->gcount();
                             if (got <= 0) return false;
                             return sink.write(buffer, static_cast<std::size_t>(got));
                           });
}

SongServer::SongServer(std::string root, std::function<void(const std::string&)> log)
    : impl_(std::make_unique<Impl>()) {
  impl_->root = std::move(root);
  impl_->log = std::move(log);
  Impl* impl = impl_.get();
  // Idle kept-alive connections hold a stop for this long; a song and its notes are fetched
  // back to back, so a short reuse window loses nothing.
  impl->server.set_keep_alive_timeout(1);
  // More workers than the library's default (one a core), and a client that sends nothing for
  // 2 s is let go: a handful of slow or idle connections do not hold everyone else out.
  impl->server.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
  impl->server.set_read_timeout(2, 0);
  impl->server.Get(".*", [impl](const httplib::Request& req, httplib::Response& res) { impl->Serve(req, res); });
  impl->server.set_logger([impl](const httplib::Request& req, const httplib::Response& res) {
    if (!impl->log) return;
    std::string bytes = "0";
    if (req.method != "HEAD") {
      if (res.has_header("Content-Length")) bytes = res.get_header_value("Content-Length");
      else bytes = std::to_string(res.body.size());
    }
    impl->log(req.method + " " + req.path + " " + std::to_string(res.status) + " " + bytes);
  });
}

// Defined here because destroying the unique_ptr needs the complete Impl.
SongServer::~SongServer() = default;

void SongServer::SetSite(std::string dir) { impl_->site = std::move(dir); }

int SongServer::Bind(const std::string& host, int port) {
  const int bound = port == 0                                ? impl_->server.bind_to_any_port(host)
                    : impl_->server.bind_to_port(host, port) ? port
                                                             : -1;
  if (bound > 0) WidenBacklog(bound);
  return bound;
}

bool SongServer::Listen() { return impl_->server.listen_after_bind(); }
void SongServer::Stop() { impl_->server.stop(); }

}  // namespace songserver
