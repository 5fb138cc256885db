// songserver --root DIR [--site DIR] [--port 8765] [--host 127.0.0.1]
// Serves a song catalog folder over HTTP (and with --site the web build's page beside it). Prints
// one ready line, then one line per request.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "tools/songserver/SongServer.h"

namespace {

int Usage(const char* error) {
  if (error) std::fprintf(stderr, "songserver: %s\n", error);
  std::fprintf(stderr, "usage: songserver --root DIR [--site DIR] [--port 8765] [--host 127.0.0.1]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string root, site;
  std::string host = "127.0.0.1";
  int port = 8765;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (arg == "--root") {
      const char* v = value();
      if (!v) return Usage("--root needs a folder");
      root = v;
    } else if (arg == "--site") {
      const char* v = value();
      if (!v) return Usage("--site needs a folder");
      site = v;
    } else if (arg == "--host") {
      const char* v = value();
      if (!v) return Usage("--host needs an address");
      host = v;
    } else if (arg == "--port") {
      const char* v = value();
      char* end = nullptr;
      long p = v ? std::strtol(v, &end, 10) : -1;
      if (!v || *end != '\0' || p < 0 || p > 65535) return Usage("--port needs a number from 0 to 65535");
      port = static_cast<int>(p);
    } else if (arg == "--help" || arg == "-h") {
      Usage(nullptr);
      return 0;
    } else {
      return Usage(("unknown argument " + arg).c_str());
    }
  }
  if (root.empty()) return Usage("--root is required");
  std::error_code ec;
  if (!std::filesystem::is_directory(root, ec)) {
    std::fprintf(stderr, "songserver: %s is not a folder\n", root.c_str());
    return 1;
  }

  // Signals are taken by one thread that stops the server; every other thread blocks them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  std::mutex outMutex;
  auto print = [&outMutex](const std::string& line) {
    std::lock_guard lock(outMutex);
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
  };
  if (!site.empty() && !std::filesystem::is_directory(site, ec)) {
    std::fprintf(stderr, "songserver: %s is not a folder\n", site.c_str());
    return 1;
  }
  songserver::SongServer server(root, print);
  if (!site.empty()) server.SetSite(site);
  int bound = server.Bind(host, port);
  if (bound < 0) {
    std::fprintf(stderr, "songserver: cannot listen on %s:%d\n", host.c_str(), port);
    return 1;
  }
  std::thread stopper([&server, stopSignals] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.Stop();
  });
  print("songserver: serving " + root + " on http://" + host + ":" + std::to_string(bound) + "/");
  bool ok = server.Listen();
  // Listen also ends on its own (a socket failure): wake the stopper so it can be joined.
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  print("songserver: stopped");
  return ok ? 0 : 1;
}
