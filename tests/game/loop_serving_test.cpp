// The catalog over real HTTP servers on 127.0.0.1: the project's songserver and nginx running
// the repository's server block. The game downloads each file once and then plays from its cache.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/game/loop_fixtures.h"
#include "tests/game/songs_fixtures.h"
#include "tests/support/CatalogServers.h"
#include "tests/support/EngineFixture.h"

namespace {

namespace fs = std::filesystem;
using testsupport::CatalogServer;

// The status stays 0 when the transfer itself fails, so a server that does not answer can never
// pass for one that refused.
struct Reply {
  long status = 0;
  std::string headers, body;
};

// libcurl's callback for both the body and the header lines. The data has no terminating zero, so
// the length is passed along; returning anything but size * n would make libcurl abort the
// transfer.
size_t Append(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

// Sends one request on a handle of its own, so no option or header carries over to the next call.
// A null `method` means GET; `header` is one whole "Name: value" line.
Reply Fetch(const std::string& url, const char* method = nullptr, const char* range = nullptr,
            const char* header = nullptr) {
  Reply r;
  CURL* curl = curl_easy_init();
  // libcurl keeps only the pointer to this list, so it is freed after the transfer and not before.
  // A null list leaves the default headers.
  curl_slist* headers = header ? curl_slist_append(nullptr, header) : nullptr;
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  // Without this libcurl resolves "../" before sending, and the tests' paths that climb out of the
  // root would never reach the server as written.
  curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
  if (method) curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method);
  if (range) curl_easy_setopt(curl, CURLOPT_RANGE, range);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
  // No decoding is asked of libcurl, so a gzip reply arrives as the bytes sent and can be compared
  // with the .gz file on disk.
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r.body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, Append);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &r.headers);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
  if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
  curl_easy_cleanup(curl);
  curl_slist_free_all(headers);
  return r;
}

// The value of a response header (names case-insensitive), or "-" when it is not there.
std::string Header(const Reply& r, std::string name) {
  auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  // The colon stops a name from matching a longer one that begins with it. "Content-Type" becomes
  // "content-type:", 13 characters, and the line "Content-Type: audio/mpeg\r" then yields
  // "audio/mpeg" once the space and the "\r" left by getline are trimmed.
  name = lower(name) + ":";
  std::istringstream in(r.headers);
  for (std::string line; std::getline(in, line);) {
    if (lower(line).rfind(name, 0) != 0) continue;
    std::string value = line.substr(name.size());
    value.erase(0, value.find_first_not_of(' '));
    while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
    return value;
  }
  return "-";
}

// The parameter names the server to test. SetUp only writes the catalog; each test calls
// StartServer itself before it runs the game.
class CatalogServingTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    dir = testsupport::MakeTempDir("serving");
    songs = {{"Aurora", 12.0}, {"Breaker", 14.0}};
    looptest::MakeCatalog(dir + "/catalog", songs);
  }
  void TearDown() override {
    // The server is stopped before the folder it serves is removed; after a skip the pointer is
    // null and this does nothing.
    server.reset();
    fs::remove_all(dir);
  }
  void StartServer() {
    if (std::string(GetParam()) == "nginx") {
      // GTEST_SKIP returns from StartServer only, so the calling test has to look at IsSkipped()
      // and return as well.
      if (testsupport::NginxProcess::Binary().empty()) GTEST_SKIP() << "nginx is not installed";
      server = std::make_unique<testsupport::NginxProcess>(dir + "/catalog", dir);
    } else {
      server = std::make_unique<testsupport::SongServerProcess>(dir + "/catalog", dir);
    }
    ASSERT_TRUE(server->running()) << server->error();
    // Comes after the start because the song table's links need the running server's address.
    looptest::MakeResources(dir + "/res", server->BaseUrl(), songs);
  }
  std::string dir;
  std::vector<looptest::CatalogSong> songs;
  std::unique_ptr<CatalogServer> server;
};

TEST_P(CatalogServingTest, ARunDownloadsEachFileOnceThenPlaysFromTheCache) {
  StartServer();
  if (IsSkipped()) return;
  // Both rounds are separate processes on one data folder: the first fills the cache, the second
  // has to find it there.
  for (int round = 0; round < 2; ++round) {
    looptest::ProgramRun r = looptest::RunTiltrun(
        {"play", "--headless", "--song", "1", "--seed", "5", "--data-dir", dir + "/data", "--resources", dir + "/res"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_FALSE(r.lines.empty()) << r.err;
    // With exceptions off, a line that is not JSON gives a discarded value, which the is_object
    // check turns into a test failure with the output shown.
    auto j = nlohmann::json::parse(r.lines.back(), nullptr, false);
    ASSERT_TRUE(j.is_object()) << r.out;
    EXPECT_EQ(j["song"], "Aurora");
    EXPECT_EQ(j["finished"], true);
    EXPECT_NEAR(j["length"].get<double>(), 12.0, 1e-3);
  }
  EXPECT_EQ(songtest::ReadFile(dir + "/data/Aurora.mp3"), songtest::ReadFile(dir + "/catalog/Aurora.mp3"));
  // Counted after both rounds, so 1 shows that the second one fetched nothing.
  EXPECT_EQ(server->Gets("/Aurora.mp3"), 1);
  EXPECT_EQ(server->Gets("/Aurora.bin"), 1);
  // Besides the song files only the remote configuration, asked for at each launch, is fetched.
  std::vector<std::string> others;
  for (const std::string& line : server->Requests())
    if (line.find(" /remote_config.json ") == std::string::npos) others.push_back(line);
  // The two are Aurora's .mp3 and .bin; a request for Breaker, which is in the table but not
  // played, would make it three.
  EXPECT_EQ(others.size(), 2u) << ::testing::PrintToString(server->Requests());
}

// StartServer takes any value other than "nginx" to mean the songserver.
INSTANTIATE_TEST_SUITE_P(Servers, CatalogServingTest, ::testing::Values("songserver", "nginx"));

// What the repository's nginx block promises: the catalog's types, byte ranges, caching of song
// files, reads only, and nothing hidden.
TEST(NginxCatalogConfig, ServesTheCatalogAsConfigured) {
  if (testsupport::NginxProcess::Binary().empty()) GTEST_SKIP() << "nginx is not installed";
  std::string dir = testsupport::MakeTempDir("nginxconf");
  looptest::MakeCatalog(dir + "/catalog", {{"Aurora", 3.0}});
  songtest::WriteFile(dir + "/catalog/song.txt", "x\nIndex\tName\tLink\n");
  songtest::WriteFile(dir + "/catalog/.Breaker.mp3.part", "half");
  songtest::WriteFile(dir + "/outside.mp3", "outside");
  // The link's target exists and is readable, so the 404 expected below comes from refusing the
  // link and not from a dangling one.
  fs::create_symlink(dir + "/outside.mp3", dir + "/catalog/Linked.mp3");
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
  // "MThd" is the tag that opens a standard MIDI file, so the note file came through from its
  // first byte.
  EXPECT_EQ(bin.body.substr(0, 4), "MThd");
  Reply table = Fetch(base + "song.txt");
  EXPECT_NE(table.headers.find("Content-Type: text/plain; charset=utf-8"), std::string::npos) << table.headers;
  // Song files may be kept for good, while the table must be checked with the server before each
  // reuse, so a changed catalog is noticed.
  EXPECT_NE(table.headers.find("Cache-Control: no-cache"), std::string::npos);

  // Byte ranges include both ends: 10-19 is ten bytes, hence substr(10, 10). A server that ignored
  // the range would answer 200 with the whole file.
  Reply part = Fetch(base + "Aurora.mp3", nullptr, "10-19");
  EXPECT_EQ(part.status, 206);
  EXPECT_EQ(part.body, mp3.body.substr(10, 10));

  struct Refused {
    const char* path;
    const char* method;
    long status;
  };
  // The empty path asks for the folder itself, so its 404 means no listing. The "../" case gets
  // 400 only because Fetch sends the path untouched; resolved by libcurl first, it would ask for
  // /catalog/Aurora.mp3 instead.
  for (Refused c :
       {Refused{".Breaker.mp3.part", nullptr, 404}, Refused{"Missing.mp3", nullptr, 404},
        Refused{"Linked.mp3", nullptr, 404}, Refused{"", nullptr, 404}, Refused{"../catalog/Aurora.mp3", nullptr, 400},
        Refused{"Aurora.mp3", "PUT", 403}, Refused{"Aurora.mp3", "DELETE", 403}}) {
    Reply r = Fetch(base + c.path, c.method);
    EXPECT_EQ(r.status, c.status) << c.path << " " << (c.method ? c.method : "GET");
  }
  nginx.Stop();
  fs::remove_all(dir);
}

// The web page beside the catalog, on one origin: `songserver --site` and the repository's nginx
// block for it must agree on what a browser gets.
class SiteServingTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    dir = testsupport::MakeTempDir("site");
    looptest::MakeCatalog(dir + "/catalog", {{"Aurora", 3.0}});
    const std::string site = dir + "/site";
    fs::create_directories(site);
    // What scripts/web-build.sh leaves there: the page's files, a .gz copy of the large ones.
    for (const char* f :
         {"index.html", "tiltrun.js", "tiltrun.wasm", "tiltrun.data", "manifest.webmanifest", "icon-192.png"}) {
      // The contents are marker texts, and the .gz files are not real gzip: a reply's body tells
      // which of the two files was sent. The icon has no copy, which covers the fallback to the
      // plain file.
      songtest::WriteFile(site + "/" + f, std::string("the page's ") + f + "\n");
      if (std::string(f) != "icon-192.png") songtest::WriteFile(site + "/" + f + ".gz", std::string("gzip of ") + f);
    }
    songtest::WriteFile(site + "/.hidden", "a file of the build's own");
    // Beside the two folders, and linked from inside each of them.
    songtest::WriteFile(dir + "/secret.txt", "outside");
    // Both links lead to the file holding "outside", the word that must not turn up in any reply.
    fs::create_symlink(dir + "/secret.txt", site + "/linked.txt");
    fs::create_symlink(dir + "/secret.txt", dir + "/catalog/Linked.mp3");
    if (std::string(GetParam()) == "nginx") {
      if (testsupport::NginxProcess::Binary().empty()) GTEST_SKIP() << "nginx is not installed";
      server = std::make_unique<testsupport::NginxProcess>(dir + "/catalog", dir, site);
    } else {
      server = std::make_unique<testsupport::SongServerProcess>(dir + "/catalog", dir, site);
    }
    ASSERT_TRUE(server->running()) << server->error();
  }
  void TearDown() override {
    server.reset();
    fs::remove_all(dir);
  }
  std::string dir;
  std::unique_ptr<CatalogServer> server;
};

TEST_P(SiteServingTest, ThePageGoesOutWithItsTypesItsGzipCopiesAndNoCaching) {
  if (IsSkipped()) return;
  struct File {
    const char* path;  // asked for
    const char* file;  // under the site folder
    const char* type;  // the Content-Type's media type
    bool gzipCopy;
  };
  // The empty path and index.html must give the same file, so the site's root serves the page.
  for (File f : {File{"", "index.html", "text/html", true}, File{"index.html", "index.html", "text/html", true},
                 File{"tiltrun.js", "tiltrun.js", "text/javascript", true},
                 File{"tiltrun.wasm", "tiltrun.wasm", "application/wasm", true},
                 File{"tiltrun.data", "tiltrun.data", "application/octet-stream", true},
                 File{"manifest.webmanifest", "manifest.webmanifest", "application/manifest+json", true},
                 File{"icon-192.png", "icon-192.png", "image/png", false}}) {
    SCOPED_TRACE(std::string("/") + f.path);
    const std::string plain = songtest::ReadFile(dir + "/site/" + f.file);
    // A browser that takes gzip gets the copy, under the original's type.
    Reply zipped = Fetch(server->BaseUrl() + f.path, nullptr, nullptr, "Accept-Encoding: gzip, deflate, br");
    EXPECT_EQ(zipped.status, 200);
    // Only the start is compared, since a server may add a charset: "text/html; charset=utf-8" cut
    // to nine characters is "text/html".
    EXPECT_EQ(Header(zipped, "Content-Type").substr(0, std::string(f.type).size()), f.type) << zipped.headers;
    EXPECT_EQ(Header(zipped, "Cache-Control"), "no-cache") << zipped.headers;
    // nosniff makes browsers go by the declared type, so the type checked above has to be right.
    EXPECT_EQ(Header(zipped, "X-Content-Type-Options"), "nosniff") << zipped.headers;
    if (f.gzipCopy) {
      EXPECT_EQ(Header(zipped, "Content-Encoding"), "gzip") << zipped.headers;
      EXPECT_EQ(zipped.body, songtest::ReadFile(dir + "/site/" + f.file + ".gz"));
      // A cache between must keep the two apart.
      EXPECT_NE(Header(zipped, "Vary").find("Accept-Encoding"), std::string::npos) << zipped.headers;
    } else {
      // "-" is Header's answer for a missing header: without a copy the reply must not claim an
      // encoding.
      EXPECT_EQ(Header(zipped, "Content-Encoding"), "-") << zipped.headers;
      EXPECT_EQ(zipped.body, plain);
    }
    // One that does not (or says no to it) gets the file itself.
    for (const char* header : {static_cast<const char*>(nullptr), "Accept-Encoding: identity"}) {
      Reply r = Fetch(server->BaseUrl() + f.path, nullptr, nullptr, header);
      EXPECT_EQ(r.status, 200);
      EXPECT_EQ(Header(r, "Content-Encoding"), "-") << r.headers;
      EXPECT_EQ(r.body, plain);
      EXPECT_EQ(Header(r, "Content-Type").substr(0, std::string(f.type).size()), f.type) << r.headers;
    }
  }
  // The songs come from the catalog beside it, as they are.
  Reply mp3 = Fetch(server->BaseUrl() + "Aurora.mp3", nullptr, nullptr, "Accept-Encoding: gzip");
  EXPECT_EQ(mp3.status, 200);
  EXPECT_EQ(Header(mp3, "Content-Type"), "audio/mpeg");
  EXPECT_EQ(Header(mp3, "Content-Encoding"), "-");
  EXPECT_EQ(mp3.body, songtest::ReadFile(dir + "/catalog/Aurora.mp3"));
}

TEST_P(SiteServingTest, NothingOutsideTheSiteAndTheCatalogIsServed) {
  if (IsSkipped()) return;
  // %2e is an encoded dot and %2f an encoded slash, so the second and third paths become
  // "../secret.txt" once the server decodes them.
  for (const char* path : {"../secret.txt", "%2e%2e/secret.txt", "..%2fsecret.txt", "site/../../secret.txt",
                           "linked.txt", "Linked.mp3", ".hidden", "secret.txt", "Missing.wasm"}) {
    // The cast gives both entries the type const char*, which the braced list needs. Asking with
    // gzip as well checks that looking for a .gz copy opens no other way to these files.
    for (const char* header : {static_cast<const char*>(nullptr), "Accept-Encoding: gzip"}) {
      Reply r = Fetch(server->BaseUrl() + path, nullptr, nullptr, header);
      // Any 4xx will do, as the two servers need not choose the same code; a failed transfer, with
      // status 0, does not pass.
      EXPECT_TRUE(r.status >= 400 && r.status < 500) << "/" << path << ": " << r.status;
      // For .hidden, whose text lacks this word, the status above is the real check.
      EXPECT_EQ(r.body.find("outside"), std::string::npos) << "/" << path;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, SiteServingTest, ::testing::Values("songserver", "nginx"));

}  // namespace
