// Start-up to the song list with the remote configuration server up, down, and stalled (accepts
// the connection and never answers): whole launches of `tiltrun --headless`, 10 each. The fetch
// runs on a worker thread, so the song list must come just as fast whatever the server does.
//   build/services_startup_bench [runs]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/BuildPaths.h"
#include "tests/support/CatalogServers.h"
#include "tests/support/RunProgram.h"

namespace fs = std::filesystem;

namespace {

void Write(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A resources root like the game's, whose song table links under `base`.
void MakeResources(const std::string& res, const std::string& base) {
  std::string assets = std::string(TILTRUN_SOURCE_DIR) + "/assets/Resources";
  fs::remove_all(res);
  fs::create_directories(res + "/refdata");
  for (const auto& e : fs::directory_iterator(assets))
    if (e.path().filename() != "refdata") fs::create_symlink(e.path(), fs::path(res) / e.path().filename());
  for (const char* t : {"units.txt", "language.txt", "room.txt"})
    fs::create_symlink(assets + "/refdata/" + t, res + "/refdata/" + t);
  Write(res + "/refdata/song.txt", "song\tname\tlink\nIndex\tName\tLink\n1\tNeonDrift\t" + base + "NeonDrift.mp3\n");
}

struct Figures {
  double median = 0, mean = 0, worst = 0;
  int songList = 0;  // launches that ended at the song list
  int fetched = 0;   // launches whose log says the remote data was loaded
};

// `base`: where the remote configuration is asked for. The song table links to a port nothing
// listens on in every case, so only the remote configuration differs between the cases.
Figures Launches(const std::string& name, const std::string& dir, const std::string& base, int runs) {
  std::string res = dir + "/res-" + name;
  MakeResources(res, "http://127.0.0.1:" + std::to_string(testsupport::FreePort()) + "/");
  std::vector<double> ms;
  Figures f;
  for (int i = 0; i < runs; ++i) {
    std::string data = dir + "/data-" + name + "-" + std::to_string(i);
    // The dependency check answers at once, so the fetch is in flight while the list comes up.
    Write(data + "/cloud.json", R"({"dependencyDelay": 0, "remoteConfigUrl": ")" + base + R"(remote_config.json"})");
    std::string out = data + "/out.txt", err = data + "/err.txt";
    std::string cmd = std::string(TILTRUN_BINARY_DIR) + "/tiltrun --headless --frames 60 --resources " + res +
                      " --data-dir " + data + " >" + out + " 2>" + err;
    auto t0 = std::chrono::steady_clock::now();
    int rc = std::system(cmd.c_str());
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    std::ifstream o(out), e(err);
    std::string outText((std::istreambuf_iterator<char>(o)), {}), errText((std::istreambuf_iterator<char>(e)), {});
    if (rc == 0 && outText.find("open windows: UIMain") != std::string::npos) ++f.songList;
    if (errText.find("RemoteConfig Remote data loaded and ready") != std::string::npos) ++f.fetched;
  }
  std::sort(ms.begin(), ms.end());
  f.median = ms[ms.size() / 2];
  for (double m : ms) f.mean += m / static_cast<double>(ms.size());
  f.worst = ms.back();
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  std::string dir = (fs::temp_directory_path() / ("tiltrun-svcbench-" + std::to_string(getpid()))).string();
  fs::create_directories(dir + "/catalog");
  Write(dir + "/catalog/remote_config.json", R"({"revive_seconds": 6, "greeting": "hello"})");

  Figures up, down, stalled;
  {
    testsupport::SongServerProcess server(dir + "/catalog", dir);
    if (!server.running()) {
      std::fprintf(stderr, "songserver did not start: %s\n", server.error().c_str());
      return 1;
    }
    up = Launches("up", dir, server.BaseUrl(), runs);
  }
  down = Launches("down", dir, "http://127.0.0.1:" + std::to_string(testsupport::FreePort()) + "/", runs);
  {
    // Listens, so connections complete, but never accepts or answers.
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(s, 64);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    stalled = Launches("stalled", dir, "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/", runs);
    ::close(s);
  }
  fs::remove_all(dir);

  std::printf("start-up to the song list, %d launches each (tiltrun --headless --frames 60)\n", runs);
  std::printf("%-8s %10s %10s %10s %10s %10s\n", "server", "median ms", "mean ms", "worst ms", "song list", "fetched");
  for (auto [name, f] : {std::pair{"up", up}, std::pair{"down", down}, std::pair{"stalled", stalled}})
    std::printf("%-8s %10.1f %10.1f %10.1f %7d/%-2d %7d/%-2d\n", name, f.median, f.mean, f.worst, f.songList, runs,
                f.fetched, runs);
  bool ok = up.songList == runs && down.songList == runs && stalled.songList == runs && up.fetched > 0 &&
            down.fetched == 0 && stalled.fetched == 0;
  return ok ? 0 : 1;
}
