#pragma once
// Real servers for a song catalog folder, as separate processes on 127.0.0.1 and a free port:
// the project's songserver and nginx with the repository's own server block
// (deploy/nginx/tiltrun-catalog.conf, only `listen` and `root` replaced; with a site folder, the
// web page beside the catalog: `songserver --site`, deploy/nginx/tiltrun-web.conf). Both write one
// line per request, "METHOD PATH STATUS BYTES", to a log file the test reads back.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/BuildPaths.h"

namespace testsupport {

// A port nothing listens on right now (the kernel's pick for port 0).
inline int FreePort() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  socklen_t len = sizeof a;
  int port = -1;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(s);
  return port;
}

inline bool Listening(int port) {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// One server process; subclasses say how to start it.
class CatalogServer {
 public:
  virtual ~CatalogServer() { Stop(); }
  CatalogServer() = default;
  CatalogServer(const CatalogServer&) = delete;
  CatalogServer& operator=(const CatalogServer&) = delete;

  int port() const { return port_; }
  bool running() const { return pid_ > 0; }
  // "http://127.0.0.1:PORT/"
  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  const std::string& error() const { return error_; }

  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  // Request lines "METHOD PATH STATUS BYTES", in order.
  std::vector<std::string> Requests() const {
    std::vector<std::string> out;
    std::istringstream in(ReadWhole(requestLog_));
    for (std::string line; std::getline(in, line);)
      if (IsRequestLine(line)) out.push_back(line);
    return out;
  }
  // How many GETs of `path` ("/Song.mp3") were answered with `status`.
  int Gets(const std::string& path, int status = 200) const {
    int n = 0;
    std::string prefix = "GET " + path + " " + std::to_string(status) + " ";
    for (const std::string& line : Requests())
      if (line.rfind(prefix, 0) == 0) ++n;
    return n;
  }

 protected:
  virtual bool IsRequestLine(const std::string& line) const = 0;

  // Spawns argv with stdout and stderr into `outFile`; waits until `port` accepts connections.
  bool Spawn(const std::vector<std::string>& args, const std::string& outFile, int port) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      error_ = "cannot start " + args[0];
      return false;
    }
    pid_ = pid;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        error_ = args[0] + " exited: " + ReadWhole(outFile);
        return false;
      }
      if (Listening(port)) {
        port_ = port;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    error_ = args[0] + " did not listen on " + std::to_string(port);
    Stop();
    return false;
  }

  std::string requestLog_;
  std::string error_;
  int port_ = 0;
  pid_t pid_ = -1;
};

// build/tools/songserver/songserver --root ROOT [--site SITE]: its stdout is its request log.
class SongServerProcess : public CatalogServer {
 public:
  SongServerProcess(const std::string& root, const std::string& workDir, const std::string& site = {}) {
    std::string binary = std::string(TILTRUN_BINARY_DIR) + "/tools/songserver/songserver";
    requestLog_ = workDir + "/songserver.log";
    for (int attempt = 0; attempt < 5 && !running(); ++attempt) {
      int port = FreePort();
      std::vector<std::string> args{binary, "--root", root, "--port", std::to_string(port)};
      if (!site.empty()) args.insert(args.end(), {"--site", site});
      Spawn(args, requestLog_, port);
    }
  }

 protected:
  bool IsRequestLine(const std::string& line) const override { return line.rfind("songserver:", 0) != 0; }
};

// nginx in the foreground with every path of its own in `workDir`.
class NginxProcess : public CatalogServer {
 public:
  static std::string Binary() {
    for (const char* p : {"/usr/sbin/nginx", "/usr/local/sbin/nginx", "/usr/bin/nginx"})
      if (::access(p, X_OK) == 0) return p;
    return {};
  }

  // With `site`, deploy/nginx/tiltrun-web.conf serving that folder and the catalog at `root`.
  NginxProcess(const std::string& root, const std::string& workDir, const std::string& site = {}) {
    std::string binary = Binary();
    if (binary.empty()) {
      error_ = "nginx is not installed (scripts/setup.sh installs nginx-light)";
      return;
    }
    namespace fs = std::filesystem;
    std::string dir = workDir + "/nginx";
    fs::create_directories(dir + "/tmp");
    requestLog_ = dir + "/access.log";
    const std::string conf = site.empty() ? "tiltrun-catalog.conf" : "tiltrun-web.conf";
    std::string block = ReadWhole(std::string(TILTRUN_SOURCE_DIR) + "/deploy/nginx/" + conf);
    for (int attempt = 0; attempt < 5 && !running(); ++attempt) {
      int port = FreePort();
      const std::string listen = "listen 127.0.0.1:" + std::to_string(port) + ";";
      std::string server = Replace(block, site.empty() ? "listen 8080;" : "listen 8081;", listen);
      server = Replace(server, "root /srv/tiltrun/catalog;", "root " + root + ";");
      if (!site.empty()) server = Replace(server, "root /srv/tiltrun/site;", "root " + site + ";");
      if (server.find(listen) == std::string::npos || server.find("/srv/tiltrun/") != std::string::npos) {
        error_ = "deploy/nginx/" + conf + " no longer has the listen and root lines the test replaces";
        return;
      }
      WriteConf(dir + "/catalog.conf", server);
      std::string main;
      main += "daemon off;\nmaster_process on;\nworker_processes 1;\n";
      // As root the workers would drop to nobody, who cannot read a private temporary folder.
      if (::geteuid() == 0) main += "user root;\n";
      main += "pid " + dir + "/nginx.pid;\nerror_log " + dir + "/error.log;\n";
      main += "events { worker_connections 64; }\n";
      main += "http {\n  log_format lines '$request_method $uri $status $body_bytes_sent';\n";
      main += "  access_log " + requestLog_ + " lines;\n";
      for (const char* t : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
        main += std::string("  ") + t + "_temp_path " + dir + "/tmp/" + t + ";\n";
      main += "  include " + dir + "/catalog.conf;\n}\n";
      WriteConf(dir + "/nginx.conf", main);
      Spawn({binary, "-p", dir, "-e", dir + "/error.log", "-c", dir + "/nginx.conf"}, dir + "/stdout.log", port);
    }
  }

 protected:
  bool IsRequestLine(const std::string&) const override { return true; }

 private:
  // Every `from` in `s` by `to`.
  static std::string Replace(std::string s, const std::string& from, const std::string& to) {
    for (auto at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
      s.replace(at, from.size(), to);
    return s;
  }
  static void WriteConf(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }
};

}  // namespace testsupport
