// The songserver binary, started on a free port over a scratch catalog and asked over HTTP.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/BuildPaths.h"
#include "engine/net/WebRequest.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that the server
// gets the test's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// A status of 0 means that the transfer did not complete, for instance on a refused connection or
// a timeout, so it cannot be confused with an HTTP status.
struct Reply {
  long status = 0;
  std::string headers;
  std::string body;
};

// Receives both body and headers, each into its own string. libcurl may deliver one reply in
// several pieces, hence the append, and it aborts the transfer if the returned count differs from
// what it passed.
std::size_t Append(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// A plain blocking request, for what the game's requests never send (ranges, raw paths).
Reply Fetch(const std::string& url, const char* range = nullptr) {
  Reply reply;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // Without this, curl would shorten /../secret.txt to /secret.txt before sending, and the server
  // would never see the dots.
  curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
  // Keeps a proxy set in the environment out of the way of these loopback requests.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  if (range) curl_easy_setopt(curl, CURLOPT_RANGE, range);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, Append);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply.headers);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
  // An HTTP error is still CURLE_OK here, since CURLOPT_FAILONERROR is not set, so 404 and 416
  // reach the caller as a status.
  if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
  curl_easy_cleanup(curl);
  return reply;
}

// Owns one server child and the read end of a pipe from its standard output. The constructor waits
// for the ready line and takes the port from it. If any of that fails the port stays 0, which the
// tests assert on before sending a request.
class SongServerProcess {
 public:
  explicit SongServerProcess(const std::string& root) {
    std::string binary = std::string(TILTRUN_BINARY_DIR) + "/tools/songserver/songserver";
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // Port 0 lets the system choose a free port, so the real one is known only from the ready
    // line.
    std::vector<std::string> args = {binary, "--root", root, "--port", "0"};
    // These pointers reach into the strings of args, which must stay unchanged until the spawn has
    // returned. The list ends with a null pointer, as exec requires.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // The parent has closed its own write end by now. Otherwise the read loop in Stop would never
    // see end of file after the child exits.
    fd_ = out[0];
    std::string ready = ReadLine(std::chrono::seconds(10));
    readyLine_ = ready;
    // The last colon is the one before the port: a line ending in ":40123" gives 40123, whatever
    // colons come earlier.
    auto at = ready.rfind(':');
    if (ready.rfind("songserver: serving ", 0) == 0 && at != std::string::npos) port_ = std::stoi(ready.substr(at + 1));
  }

  ~SongServerProcess() { Stop(); }

  // Stops the server and returns everything it printed after the ready line.
  std::string Stop() {
    // The child is reaped before the pipe is drained, so everything it wrote is there to read.
    // pid_ and fd_ are then set to -1, which makes a second call, such as the destructor's, skip
    // both steps and return the same text.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, &status_, 0);
      pid_ = -1;
    }
    if (fd_ >= 0) {
      char chunk[4096];
      ssize_t n;
      while ((n = ::read(fd_, chunk, sizeof chunk)) > 0) output_.append(chunk, static_cast<std::size_t>(n));
      ::close(fd_);
      fd_ = -1;
    }
    return output_;
  }

  int port() const { return port_; }
  // The raw status from waitpid, to be read with WIFEXITED and WEXITSTATUS. It is -1 until Stop
  // has reaped the child.
  int exitStatus() const { return status_; }
  const std::string& readyLine() const { return readyLine_; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  // Returns the first line without its newline, or an empty string when the limit passes or the
  // pipe closes first. It polls in slices of 100 ms so that the deadline is checked even while the
  // server is silent.
  std::string ReadLine(std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (output_.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char chunk[256];
      ssize_t n = ::read(fd_, chunk, sizeof chunk);
      if (n <= 0) break;
      output_.append(chunk, static_cast<std::size_t>(n));
    }
    auto end = output_.find('\n');
    if (end == std::string::npos) return {};
    std::string line = output_.substr(0, end);
    // Bytes read past the newline stay in output_ and become the start of the log that Stop
    // returns.
    output_.erase(0, end + 1);
    return line;
  }

  pid_t pid_ = -1;
  int fd_ = -1;
  int port_ = 0;
  int status_ = -1;
  std::string output_;
  std::string readyLine_;
};

class SongServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    root_ = fs::temp_directory_path() / ("tiltrun-songserver-" + std::to_string(rd()));
    fs::create_directories(root_ / "catalog");
    song_.resize(5000);
    // The pattern repeats only every 251 bytes, so a range served from a slightly wrong offset
    // does not match. It also holds zero bytes, which would expose text handling of the body.
    for (std::size_t i = 0; i < song_.size(); ++i) song_[i] = static_cast<char>(i * 31 % 251);
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before a server starts.
    std::ofstream(root_ / "catalog/Song.mp3", std::ios::binary) << song_;
    std::ofstream(root_ / "catalog/Song.bin", std::ios::binary) << "MThd";
    // Lies one level above the directory that is served, as the target for the path escape
    // requests.
    std::ofstream(root_ / "secret.txt") << "outside the catalog";
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_;
  std::string song_;
};

bool Has(const std::string& text, const std::string& fragment) { return text.find(fragment) != std::string::npos; }

TEST_F(SongServerTest, ServesFilesRangesAndNotFound) {
  SongServerProcess server((root_ / "catalog").string());
  ASSERT_GT(server.port(), 0) << "ready line: " << server.readyLine();

  Reply whole = Fetch(server.Url("/Song.mp3"));
  EXPECT_EQ(whole.status, 200);
  EXPECT_EQ(whole.body, song_);
  EXPECT_TRUE(Has(whole.headers, "Content-Type: audio/mpeg")) << whole.headers;
  EXPECT_TRUE(Has(whole.headers, "Accept-Ranges: bytes")) << whole.headers;

  Reply notes = Fetch(server.Url("/Song.bin"));
  EXPECT_EQ(notes.status, 200);
  EXPECT_TRUE(Has(notes.headers, "Content-Type: application/octet-stream")) << notes.headers;

  // Both ends of a range are inclusive, so 1000-1999 is 1000 bytes.
  Reply part = Fetch(server.Url("/Song.mp3"), "1000-1999");
  EXPECT_EQ(part.status, 206);
  EXPECT_EQ(part.body, song_.substr(1000, 1000));
  EXPECT_TRUE(Has(part.headers, "Content-Range: bytes 1000-1999/5000")) << part.headers;

  // An open range runs to the end of the file: the last 10 of 5000 bytes.
  Reply tail = Fetch(server.Url("/Song.mp3"), "4990-");
  EXPECT_EQ(tail.status, 206);
  EXPECT_EQ(tail.body, song_.substr(4990));

  Reply beyond = Fetch(server.Url("/Song.mp3"), "9000-");
  EXPECT_EQ(beyond.status, 416);
  EXPECT_TRUE(Has(beyond.headers, "Content-Range: bytes */5000")) << beyond.headers;

  EXPECT_EQ(Fetch(server.Url("/Missing.mp3")).status, 404);
  EXPECT_EQ(Fetch(server.Url("/")).status, 404);
  Reply escape = Fetch(server.Url("/../secret.txt"));
  EXPECT_EQ(escape.status, 403);
  EXPECT_FALSE(Has(escape.body, "outside the catalog"));
  // %2e is an encoded dot, so this is the same escape, visible only after decoding.
  EXPECT_EQ(Fetch(server.Url("/%2e%2e/secret.txt")).status, 403);

  // Stopping comes first because it collects both the log and the exit status.
  std::string log = server.Stop();
  EXPECT_TRUE(WIFEXITED(server.exitStatus()) && WEXITSTATUS(server.exitStatus()) == 0) << "stops cleanly on SIGTERM";
  // The number after the status is the count of body bytes: 5000 for the whole file, 1000 for the
  // range. The newline in the fragment keeps a longer number from matching.
  EXPECT_TRUE(Has(log, "GET /Song.mp3 200 5000\n")) << log;
  EXPECT_TRUE(Has(log, "GET /Song.mp3 206 1000\n")) << log;
  EXPECT_TRUE(Has(log, "GET /Missing.mp3 404 ")) << log;
  EXPECT_TRUE(Has(log, "GET /../secret.txt 403 ")) << log;
}

// What a development server must still stand: a Range header of a thousand ranges gets the file
// once, not a thousand times; forty connections that send nothing hold no one else out.
TEST_F(SongServerTest, ManyRangesOrIdleConnectionsDoNotWearItDown) {
  SongServerProcess server((root_ / "catalog").string());
  ASSERT_GT(server.port(), 0) << "ready line: " << server.readyLine();
  std::string ranges;
  for (int i = 0; i < 1000; ++i) ranges += i ? ",0-" : "0-";  // the whole file, a thousand times
  Reply many = Fetch(server.Url("/Song.mp3"), ranges.c_str());
  EXPECT_EQ(many.status, 200);
  EXPECT_EQ(many.body.size(), song_.size());
  EXPECT_TRUE(many.body == song_);

  std::vector<int> idle;
  for (int i = 0; i < 40; ++i) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(server.port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    idle.push_back(fd);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // each taken by a worker
  // The idle sockets stay open until after the timed request, so the reply has to arrive while all
  // forty are still connected.
  const auto start = std::chrono::steady_clock::now();
  Reply whole = Fetch(server.Url("/Song.mp3"));
  EXPECT_EQ(whole.status, 200);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
  for (int fd : idle) ::close(fd);
}

TEST_F(SongServerTest, TheGamesWebRequestsDownloadFromIt) {
  SongServerProcess server((root_ / "catalog").string());
  ASSERT_GT(server.port(), 0) << "ready line: " << server.readyLine();
  fs::path dest = root_ / "cache/Song.mp3";
  auto ok = engine::WebRequest::Download(server.Url("/Song.mp3"), dest.string());
  auto missing = engine::WebRequest::Download(server.Url("/Other.mp3"), (root_ / "cache/Other.mp3").string());
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The requests are driven by PumpAll from this loop, and the deadline ends it if one never
  // finishes.
  while (!(ok->isDone() && missing->isDone()) && std::chrono::steady_clock::now() < deadline) {
    engine::WebRequest::PumpAll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(ok->result(), engine::WebResult::Success) << ok->error();
  std::ifstream in(dest, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), song_);
  EXPECT_EQ(missing->result(), engine::WebResult::ProtocolError);
  EXPECT_EQ(missing->responseCode(), 404);
  // A failed download must leave no file behind that could later pass for a song.
  EXPECT_FALSE(fs::exists(root_ / "cache/Other.mp3"));
}

// In turn: no root, a root that does not exist, a port that is not a number, and an unknown
// option.
TEST_F(SongServerTest, RefusesBadArguments) {
  for (std::vector<std::string> args : {std::vector<std::string>{"--port", "0"},
                                        {"--root", (root_ / "absent").string(), "--port", "0"},
                                        {"--root", root_.string(), "--port", "http"},
                                        {"--root", root_.string(), "--colour"}}) {
    std::string command = std::string(TILTRUN_BINARY_DIR) + "/tools/songserver/songserver";
    for (auto& a : args) command += " '" + a + "'";
    command += " 2>/dev/null";
    int status = std::system(command.c_str());
    // std::system returns a wait status, so the exit code means something only after a normal
    // exit.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0) << command;
  }
}

}  // namespace
