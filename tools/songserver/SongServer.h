#pragma once
// A static file server for a song catalog folder: GET and HEAD of files under the root, with
// content types, byte ranges, 404 for what is not there or hidden (a name starting with a dot),
// and one log line per request. With a
// site folder it also serves the web build's page beside the catalog, on the same origin.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace songserver {

// Content type for a file name, by extension (case-insensitive).
std::string ContentTypeFor(std::string_view fileName);

// The file under `root` that a request path names, or empty when it names none: a ".." or "."
// segment, a backslash or NUL, or a resolved path (symlinks followed) outside the root.
std::string ResolveUnderRoot(const std::string& root, const std::string& requestPath);

class SongServer {
 public:
  // `log` receives one line per request: "METHOD PATH STATUS BYTES".
  SongServer(std::string root, std::function<void(const std::string&)> log);
  ~SongServer();
  SongServer(const SongServer&) = delete;
  SongServer& operator=(const SongServer&) = delete;

  // Serves `dir` (the web build's page) for paths the catalog does not have; "/" is its
  // index.html, and FILE.gz beside FILE is sent compressed to clients that take gzip.
  void SetSite(std::string dir);
  // Binds host:port (port 0: any free port). Returns the port, or -1.
  int Bind(const std::string& host, int port);
  // Serves until Stop() (from another thread).
  bool Listen();
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace songserver
