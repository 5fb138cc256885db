// The catalog over real HTTP servers on 127.0.0.1: the project's songserver and nginx running
// the repository's server block. The game downloads each file once and then plays from its cache.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>

#include "tests/game/loop_fixtures.h"
#include "tests/game/songs_fixtures.h"
#include "tests/support/CatalogServers.h"
#include "tests/support/EngineFixture.h"

namespace {

namespace fs = std::filesystem;
using testsupport::CatalogServer;

// `status` stays 0 when the transfer itself failed, which no HTTP answer can be mistaken for.
struct Reply {
  long status = 0;
  std::string headers, body;
};

// Serves as both body and header callback. libcurl aborts the transfer if the returned count
// differs from what it passed in.
size_t Append(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

// Makes one blocking request on a fresh handle. A null `method` means GET, and a null `range` asks
// for the whole file.
Reply Fetch(const std::string& url, const char* method = nullptr, const char* range = nullptr) {
  Reply r;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // Keeps proxy settings in the environment from diverting requests meant for the local server.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  // Without this libcurl would resolve "../" itself, and the server would never see the path that
  // climbs above its root.
  curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
  if (method) curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method);
  if (range) curl_easy_setopt(curl, CURLOPT_RANGE, range);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r.body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, Append);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &r.headers);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
  if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
  curl_easy_cleanup(curl);
  return r;
}

// Each test runs once per server kind, named by the parameter. SetUp makes only the catalog; the
// test body starts the server, since the resources need its address.
class CatalogServingTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    dir = testsupport::MakeTempDir("serving");
    songs = {{"Aurora", 12.0}, {"Breaker", 14.0}};
    looptest::MakeCatalog(dir + "/catalog", songs);
  }
  void TearDown() override {
    // The server goes before the folder it serves from and was given to work in.
    server.reset();
    fs::remove_all(dir);
  }
  void StartServer() {
    if (std::string(GetParam()) == "nginx") {
      // GTEST_SKIP returns from this function only, so the calling test has to check IsSkipped()
      // itself.
      if (testsupport::NginxProcess::Binary().empty()) GTEST_SKIP() << "nginx is not installed";
      server = std::make_unique<testsupport::NginxProcess>(dir + "/catalog", dir);
    } else {
      server = std::make_unique<testsupport::SongServerProcess>(dir + "/catalog", dir);
    }
    ASSERT_TRUE(server->running()) << server->error();
    // Has to follow the start, because the song table is built from the running server's base URL.
    looptest::MakeResources(dir + "/res", server->BaseUrl(), songs);
  }
  std::string dir;
  std::vector<looptest::CatalogSong> songs;
  std::unique_ptr<CatalogServer> server;
};

TEST_P(CatalogServingTest, ARunDownloadsEachFileOnceThenPlaysFromTheCache) {
  StartServer();
  if (IsSkipped()) return;
  // Both rounds share one data folder. The request counts are checked after the second, so a count
  // of 1 shows that round two fetched nothing again.
  for (int round = 0; round < 2; ++round) {
    looptest::ProgramRun r = looptest::RunTiltrun(
        {"play", "--headless", "--song", "1", "--seed", "5", "--data-dir", dir + "/data", "--resources", dir + "/res"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_FALSE(r.lines.empty()) << r.err;
    // With exceptions off, a line that is not JSON gives a discarded value, which the is_object()
    // check turns into a readable failure.
    auto j = nlohmann::json::parse(r.lines.back(), nullptr, false);
    ASSERT_TRUE(j.is_object()) << r.out;
    EXPECT_EQ(j["song"], "Aurora");
    EXPECT_EQ(j["finished"], true);
    EXPECT_NEAR(j["length"].get<double>(), 12.0, 1e-3);
  }
  EXPECT_EQ(songtest::ReadFile(dir + "/data/Aurora.mp3"), songtest::ReadFile(dir + "/catalog/Aurora.mp3"));
  EXPECT_EQ(server->Gets("/Aurora.mp3"), 1);
  EXPECT_EQ(server->Gets("/Aurora.bin"), 1);
  // Besides the song files only the remote configuration, asked for at each launch, is fetched.
  std::vector<std::string> others;
  // The spaces on both sides match the whole path within a request line. What remains should be
  // one request for the .mp3 and one for the .bin.
  for (const std::string& line : server->Requests())
    if (line.find(" /remote_config.json ") == std::string::npos) others.push_back(line);
  EXPECT_EQ(others.size(), 2u) << ::testing::PrintToString(server->Requests());
}

INSTANTIATE_TEST_SUITE_P(Servers, CatalogServingTest, ::testing::Values("songserver", "nginx"));

// What the repository's nginx block promises: the catalog's types, byte ranges, caching of song
// files, reads only, and nothing hidden.
TEST(NginxCatalogConfig, ServesTheCatalogAsConfigured) {
  if (testsupport::NginxProcess::Binary().empty()) GTEST_SKIP() << "nginx is not installed";
  std::string dir = testsupport::MakeTempDir("nginxconf");
  looptest::MakeCatalog(dir + "/catalog", {{"Aurora", 3.0}});
  songtest::WriteFile(dir + "/catalog/song.txt", "x\nIndex\tName\tLink\n");
  // This file does exist, so the 404 expected for it below comes from the server's rules and not
  // from a missing file.
  songtest::WriteFile(dir + "/catalog/.Breaker.mp3.part", "half");
  testsupport::NginxProcess nginx(dir + "/catalog", dir);
  ASSERT_TRUE(nginx.running()) << nginx.error();
  std::string base = nginx.BaseUrl();

  Reply mp3 = Fetch(base + "Aurora.mp3");
  EXPECT_EQ(mp3.status, 200);
  EXPECT_EQ(mp3.body, songtest::ReadFile(dir + "/catalog/Aurora.mp3"));
  EXPECT_NE(mp3.headers.find("Content-Type: audio/mpeg"), std::string::npos) << mp3.headers;
  EXPECT_NE(mp3.headers.find("Cache-Control: public, max-age=31536000, immutable"), std::string::npos);
  Reply bin = Fetch(base + "Aurora.bin");
  EXPECT_NE(bin.headers.find("Content-Type: application/octet-stream"), std::string::npos) << bin.headers;
  // "MThd" opens every standard MIDI file, so the notes arrive as MIDI data under a generic binary
  // type.
  EXPECT_EQ(bin.body.substr(0, 4), "MThd");
  Reply table = Fetch(base + "song.txt");
  EXPECT_NE(table.headers.find("Content-Type: text/plain; charset=utf-8"), std::string::npos) << table.headers;
  EXPECT_NE(table.headers.find("Cache-Control: no-cache"), std::string::npos);

  // Both ends of an HTTP range are inclusive: 10-19 is ten bytes, the same as substr(10, 10).
  Reply part = Fetch(base + "Aurora.mp3", nullptr, "10-19");
  EXPECT_EQ(part.status, 206);
  EXPECT_EQ(part.body, mp3.body.substr(10, 10));

  struct Refused {
    const char* path;
    const char* method;
    long status;
  };
  // The empty path asks for the root folder and must not give a listing. PUT and DELETE name a
  // file that exists, so their 403 is about the method, not the path.
  for (Refused c : {Refused{".Breaker.mp3.part", nullptr, 404}, Refused{"Missing.mp3", nullptr, 404},
                    Refused{"", nullptr, 404}, Refused{"../catalog/Aurora.mp3", nullptr, 400},
                    Refused{"Aurora.mp3", "PUT", 403}, Refused{"Aurora.mp3", "DELETE", 403}}) {
    Reply r = Fetch(base + c.path, c.method);
    EXPECT_EQ(r.status, c.status) << c.path << " " << (c.method ? c.method : "GET");
  }
  nginx.Stop();
  fs::remove_all(dir);
}

}  // namespace
