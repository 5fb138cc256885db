// ./run.sh as a player starts it, with the binaries already built: without a display it plays a
// session, and a port held by another program does not leave the game fetching 404s from it.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/core/BuildPaths.h"
#include "tests/game/songs_fixtures.h"
#include "tests/support/EngineFixture.h"

namespace {

// Some other program's web server: it answers every request with 404.
class ForeignServer {
 public:
  ForeignServer() {
    server_.Get(".*", [this](const httplib::Request&, httplib::Response& res) {
      ++hits;
      res.status = 404;
      res.set_content("nothing of yours here", "text/plain");
    });
    server_.set_keep_alive_max_count(1);
    port = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~ForeignServer() {
    server_.stop();
    thread_.join();
  }
  int port = 0;
  std::atomic<int> hits{0};

 private:
  httplib::Server server_;
  std::thread thread_;
};

// A port nothing listens on right now: bound without listening, then closed.
int FreePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

class RunScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testsupport::MakeTempDir("runsh");
    catalog = dir + "/catalog";
    std::filesystem::create_directories(catalog);
    std::vector<float> times;
    for (float t = 1.0f; t < 19.0f; t += 1.4f) times.push_back(t);
    // Songs 1 and 3 of the shipped table.
    for (const char* name : {"NeonDrift", "MidnightCircuit"}) {
      songtest::WriteFile(catalog + "/" + name + ".mp3", songtest::MakeMp3(20.0, 22050, 1).bytes);
      songtest::WriteFile(catalog + "/" + name + ".bin", songtest::MakeNotes(times));
    }
    songtest::WriteFile(catalog + "/catalog.json", "{\"songs\": [\"NeonDrift\", \"MidnightCircuit\"]}\n");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Output (stdout) and exit code of run.sh with `env` and `args`.
  int Run(const std::string& env, const std::string& args, std::string* out) {
    std::string cmd =
        // A sanitizer build's preload is for its own test binaries, not for bash and the tools
        // the script runs.
        "env -u DISPLAY -u WAYLAND_DISPLAY -u LD_PRELOAD TILTRUN_SKIP_BUILD=1 BUILD_DIR=" +
        std::string(TILTRUN_BINARY_DIR) + " TILTRUN_CATALOG_DIR=" + catalog + " TILTRUN_DATA_DIR=" + dir + "/data" +
        std::to_string(++runs) + " " + env + " " + std::string(TILTRUN_SOURCE_DIR) + "/run.sh " + args + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out->append(buf, n);
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string dir, catalog;
  int runs = 0;
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Without a display run.sh plays a session from the song list (songs 1 and 2 are unlocked; only
// song 1 is in this catalog, so the bot meets the popup for song 2 and plays song 1).
TEST_F(RunScriptTest, ItPlaysASessionAndServesOnAFreePortWhenItsOwnIsHeld) {
  ForeignServer foreign;
  std::string out;
  ASSERT_EQ(Run("TILTRUN_RUNS=2 TILTRUN_PORT=" + std::to_string(foreign.port), "--seed 2", &out), 0) << out;
  EXPECT_TRUE(Has(out, "is held by another program")) << out;
  EXPECT_TRUE(Has(out, "the session bot plays a session of 2 runs headless from the song list")) << out;
  EXPECT_TRUE(Has(out, "{\"run\":2,\"song\":\"Neon Drift\"")) << out;
  EXPECT_TRUE(Has(out, "\"summary\":true,\"runs\":2")) << out;
  EXPECT_LE(foreign.hits.load(), 1) << "only the look whether it serves this catalog";

  out.clear();
  ASSERT_EQ(Run("TILTRUN_RUNS=1 TILTRUN_PORT=" + std::to_string(FreePort()), "--seed 2", &out), 0) << out;
  EXPECT_FALSE(Has(out, "held by another program")) << out;
  EXPECT_TRUE(Has(out, "\"summary\":true,\"runs\":1")) << out;
}

}  // namespace
