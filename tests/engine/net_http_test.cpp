// WebRequest against a real HTTP server on 127.0.0.1, run by the test with handlers that answer,
// fail, cut off or stall on purpose.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "engine/net/WebRequest.h"
#include "tests/engine/net_test_support.h"

namespace {

using engine::WebLimits;
using engine::WebRequest;
using engine::WebRequestOptions;
using engine::WebResult;
using namespace nettest;
using namespace std::chrono_literals;

// An HTTP server on its own thread, living as long as the test's local variable. Handlers run on
// the server's threads and share the released_ flag with the test thread, which is why it is
// atomic. The constructor returns only once the server is running, so a test can send requests
// straight away.
class TestServer {
 public:
  TestServer() {
    Routes();
    // One request per connection: a kept-alive connection would hold stop() for its idle time-out.
    server_.set_keep_alive_max_count(1);
    // The system picks a free port. Binding happens before the thread starts, so port_ is already
    // set and is not written again while handlers run.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(1ms);
  }
  ~TestServer() {
    released_ = true;  // lets stalled handlers end so the server can stop
    server_.stop();
    // The thread uses this object's members, so it must end before they are destroyed; destroying
    // a std::thread that is still joinable would also terminate the program.
    thread_.join();
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int port() const { return port_; }
  std::atomic<int> stalledBodies{0};

 private:
  // Waits until the test ends (or 20 s), as a server that stopped sending would.
  void Hold() {
    // Polls every 5 ms, so a held handler ends soon after the destructor sets released_, and after
    // 20 s in any case.
    auto until = std::chrono::steady_clock::now() + 20s;
    while (!released_ && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
  }

  void Routes() {
    server_.Get("/ok",
                [](const httplib::Request&, httplib::Response& res) { res.set_content("hello world", "text/plain"); });
    // The number in the path is the body size, and the length is declared in the response. The
    // /chunked route sends the same bytes without declaring one.
    server_.Get(R"(/big/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(Pattern(std::stoul(req.matches[1])), "application/octet-stream");
    });
    server_.Get(R"(/version/(\w+))", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content("content of version " + std::string(req.matches[1]), "text/plain");
    });
    server_.Get(R"(/chunked/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      // The provider runs after this handler has returned, so the lambda shares ownership of the
      // body to keep it alive.
      auto body = std::make_shared<std::string>(Pattern(std::stoul(req.matches[1])));
      res.set_chunked_content_provider("application/octet-stream", [body](std::size_t offset, httplib::DataSink& sink) {
        if (offset >= body->size()) {
          sink.done();
          return true;
        }
        // Sends at most 4096 bytes a call: a body of 10000 goes out as 4096, 4096 and 1808, and
        // the call at offset 10000 then ends it.
        std::size_t n = std::min<std::size_t>(4096, body->size() - offset);
        sink.write(body->data() + offset, n);
        return true;
      });
    });
    server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("no such song", "text/plain");
    });
    server_.Get("/fail", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content("server broke", "text/plain");
    });
    // Declares 1000 bytes, sends 400, then closes the connection.
    server_.Get("/cut", [](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(1000, "application/octet-stream", [](std::size_t, std::size_t, httplib::DataSink& sink) {
        std::string part = Pattern(400);
        sink.write(part.data(), part.size());
        // Returning false makes the server give up the body 600 bytes short. The status line is
        // already out, so the client knows code 200 and still has to report a connection error.
        return false;
      });
    });
    // Declares 1000 bytes, sends 100, then goes silent with the connection open.
    server_.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(1000, "application/octet-stream",
                               [this](std::size_t, std::size_t, httplib::DataSink& sink) {
                                 std::string part = Pattern(100);
                                 sink.write(part.data(), part.size());
                                 ++stalledBodies;
                                 // Blocks inside the provider, so the connection stays open and
                                 // silent until the test ends.
                                 Hold();
                                 return false;
                               });
    });
    // Declares 1000 bytes and sends one every 50 ms: never silent for long, never done.
    server_.Get("/drip", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(1000, "application/octet-stream",
                               [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 // Checked before each byte, so shutting down waits for about one
                                 // 50 ms pause rather than for the whole body, which would take 50
                                 // s.
                                 if (released_) return false;
                                 std::this_thread::sleep_for(50ms);
                                 // Builds the pattern up to and including this offset and sends
                                 // only its last byte, so the bytes match those of the other
                                 // routes.
                                 return sink.write(Pattern(offset + 1).data() + offset, 1);
                               });
    });
    // Accepts the request and never answers.
    server_.Get("/silent", [this](const httplib::Request&, httplib::Response& res) {
      // Nothing is sent while this waits, not even a status, so the client's response code stays
      // 0.
      Hold();
      res.set_content("too late", "text/plain");
    });
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> released_{false};
};

// A port nothing listens on: bound without listening, then closed.
int ClosedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed port asks the system to choose one; getsockname then reads the choice back in
  // network byte order.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

// Cuts the stall limit to one second so that the /stall and /silent cases fail quickly instead of
// after the default 30 s. The other limits keep their WebLimits defaults.
WebRequestOptions QuickStall() {
  WebRequestOptions o;
  WebLimits limits;
  limits.stallTimeoutMs = 1000;
  o.limits = limits;
  return o;
}

// One route with its expected outcome. The code is the HTTP status if a response began, even when
// the body failed later, and 0 if none arrived.
struct Case {
  const char* path;
  WebResult result;
  long code;
  const char* fragment;  // in the body on success, in the error otherwise
};

// The "1.0 s" in the /stall row comes from QuickStall's 1000 ms, so the two must change together.
const Case kCases[] = {
    {"/ok", WebResult::Success, 200, "hello world"},
    {"/missing", WebResult::ProtocolError, 404, "404"},
    {"/fail", WebResult::ProtocolError, 500, "500"},
    {"/cut", WebResult::ConnectionError, 200, "closed before the whole body"},
    {"/stall", WebResult::ConnectionError, 200, "No data received for 1.0 s"},
    {"/silent", WebResult::ConnectionError, 0, "No data received"},
};

std::string Describe(const Case& c) { return std::string(c.path) + " -> " + engine::WebResultName(c.result); }

TEST(NetHttp, BufferedRequestOutcomes) {
  TestServer server;
  for (const Case& c : kCases) {
    SCOPED_TRACE(Describe(c));
    auto req = WebRequest::Get(server.Url(c.path), QuickStall());
    // Checked before the first pump: even a refused or very fast request must report its end
    // through PumpAll, not from the call that started it.
    EXPECT_FALSE(req->isDone()) << "a transfer never completes inside the call";
    ASSERT_TRUE(PumpUntilDone(req));
    EXPECT_EQ(req->result(), c.result) << req->error();
    EXPECT_EQ(req->responseCode(), c.code);
    if (c.result == WebResult::Success) {
      // On success the fragment is the entire body; for a failure it need only occur somewhere in
      // the error text.
      EXPECT_EQ(req->text(), c.fragment);
      EXPECT_TRUE(req->error().empty());
    } else {
      EXPECT_NE(req->error().find(c.fragment), std::string::npos) << req->error();
      EXPECT_FALSE(req->succeeded());
    }
  }
}

// A server that sends a byte now and then keeps the stall limit at bay: the slowest pace ends it,
// and so does the deadline for the whole body.
TEST(NetHttp, ATransferThatTricklesEnds) {
  TestServer server;
  struct Case {
    const char* what;
    std::uint64_t minBytesPerSecond;
    int deadlineMs;
    const char* said;
  };
  // Each row sets one limit and leaves the other at 0, so the error text shows which one ended the
  // transfer. The route delivers about 20 bytes a second, well under the 100 demanded, and its 50
  // ms gaps stay far below the 1000 ms stall limit.
  for (const Case& c :
       {Case{"slowest pace", 100, 0, "too slow a transfer"}, Case{"deadline", 0, 400, "transfer deadline"}}) {
    SCOPED_TRACE(c.what);
    WebRequestOptions o = QuickStall();
    o.limits->minBytesPerSecond = c.minBytesPerSecond;
    o.limits->rateWindowMs = 300;
    o.limits->deadlineMs = c.deadlineMs;
    ScratchDir dir;
    auto req = WebRequest::Download(server.Url("/drip"), dir / "Drip.mp3", o);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(PumpUntilDone(req));
    // The complete body would take about 50 s, so finishing within 5 s means a limit stepped in.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(req->result(), WebResult::ConnectionError);
    EXPECT_NE(req->error().find(c.said), std::string::npos) << req->error();
    EXPECT_GT(req->downloadedBytes(), 0u) << "it was moving";
    EXPECT_TRUE(List(dir.path()).empty());
  }
}

TEST(NetHttp, RefusedConnectionIsAConnectionError) {
  // Goes to a port without a listener, so there is no response and the code stays 0.
  auto req = WebRequest::Get("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/ok");
  ASSERT_TRUE(PumpUntilDone(req));
  EXPECT_EQ(req->result(), WebResult::ConnectionError);
  EXPECT_EQ(req->responseCode(), 0);
  EXPECT_FALSE(req->error().empty());
}

TEST(NetHttp, FailedDownloadLeavesNoFileAndNoTemporaryFile) {
  TestServer server;
  for (const Case& c : kCases) {
    if (c.result == WebResult::Success) continue;
    SCOPED_TRACE(Describe(c));
    ScratchDir dir;
    std::string dest = dir / "Song.mp3";
    auto req = WebRequest::Download(server.Url(c.path), dest, QuickStall());
    bool destSeen = false;
    // Pumps by hand instead of calling PumpUntilDone so that the destination can be checked after
    // every pump, not only at the end.
    while (!req->isDone()) {
      WebRequest::PumpAll();
      destSeen = destSeen || fs::exists(dest);
      std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(req->result(), c.result) << req->error();
    EXPECT_FALSE(destSeen) << "the destination name appeared before the download completed";
    // GoogleTest evaluates the streamed message only when the check fails, so front() is not
    // called on an empty list.
    EXPECT_TRUE(List(dir.path()).empty()) << List(dir.path()).front();
  }
}

TEST(NetHttp, DownloadWritesTheWholeBody) {
  TestServer server;
  ScratchDir dir;
  std::string dest = (dir.path() / "songs" / "Song.mp3").string();  // missing folder is created
  auto req = WebRequest::Download(server.Url("/big/300000"), dest);
  ASSERT_TRUE(PumpUntilDone(req));
  ASSERT_EQ(req->result(), WebResult::Success) << req->error();
  EXPECT_EQ(req->responseCode(), 200);
  EXPECT_EQ(ReadFile(dest), Pattern(300000));
  EXPECT_TRUE(req->bytes().empty()) << "a download is not buffered";
  EXPECT_EQ(req->downloadedBytes(), 300000u);
  // The expected size comes from the length the server declared; the downloaded size counts what
  // arrived. Equal values give a progress of 1.
  EXPECT_EQ(req->expectedBytes(), 300000);
  EXPECT_FLOAT_EQ(req->downloadProgress(), 1.0f);
  // The exact listing also proves that no temporary file stayed beside the finished one.
  EXPECT_EQ(List(dir.path() / "songs"), std::vector<std::string>{"Song.mp3"});
}

TEST(NetHttp, ExistingFileIsReplacedOnlyByACompleteDownload) {
  TestServer server;
  ScratchDir dir;
  std::string dest = dir / "Song.mp3";

  WriteFile(dest, "old song");
  auto stalled = WebRequest::Download(server.Url("/stall"), dest, QuickStall());
  // Mid-transfer: part of the body is on disk, but only under the temporary name.
  ASSERT_TRUE(PumpUntil([&] { return stalled->downloadedBytes() == 100; }));
  EXPECT_EQ(stalled->expectedBytes(), 1000);
  // 100 of the declared 1000 bytes have arrived, and the route sends no more, so this state holds
  // until the stall limit of one second ends the request.
  EXPECT_FLOAT_EQ(stalled->downloadProgress(), 0.1f);
  EXPECT_EQ(ReadFile(dest), "old song");
  // The two entries are the old song and the temporary file.
  EXPECT_EQ(List(dir.path()).size(), 2u);
  ASSERT_TRUE(PumpUntilDone(stalled));
  EXPECT_EQ(stalled->result(), WebResult::ConnectionError);
  EXPECT_EQ(ReadFile(dest), "old song") << "a failed download keeps the previous file";
  EXPECT_EQ(List(dir.path()), std::vector<std::string>{"Song.mp3"});

  // Same destination as before: this time the body completes, so the old content is replaced.
  auto fresh = WebRequest::Download(server.Url("/version/2"), dest);
  ASSERT_TRUE(PumpUntilDone(fresh));
  ASSERT_EQ(fresh->result(), WebResult::Success) << fresh->error();
  EXPECT_EQ(ReadFile(dest), "content of version 2");
  EXPECT_EQ(List(dir.path()), std::vector<std::string>{"Song.mp3"});
}

TEST(NetHttp, BodyOverTheSizeLimitFails) {
  TestServer server;
  WebRequestOptions o;
  WebLimits limits;
  // Success at 10000 and failure at 10001 place the boundary: the limit itself is still allowed.
  limits.maxBodyBytes = 10000;
  o.limits = limits;
  struct Limit {
    const char* path;
    WebResult result;
  } cases[] = {
      {"/big/10000", WebResult::Success},          // exactly the limit
      {"/big/10001", WebResult::ConnectionError},  // declared length over it
      {"/chunked/10000", WebResult::Success},
      {"/chunked/50000", WebResult::ConnectionError},  // undeclared length crossing it
  };
  for (const Limit& c : cases) {
    SCOPED_TRACE(c.path);
    // The buffered request and the download are both started before either is pumped, so they run
    // side by side and must reach the same verdict.
    auto buffered = WebRequest::Get(server.Url(c.path), o);
    ScratchDir dir;
    auto download = WebRequest::Download(server.Url(c.path), dir / "Song.bin", o);
    ASSERT_TRUE(PumpUntilDone(buffered));
    ASSERT_TRUE(PumpUntilDone(download));
    EXPECT_EQ(buffered->result(), c.result) << buffered->error();
    EXPECT_EQ(download->result(), c.result) << download->error();
    if (c.result == WebResult::Success) {
      EXPECT_EQ(buffered->bytes().size(), 10000u);
      EXPECT_EQ(List(dir.path()), std::vector<std::string>{"Song.bin"});
    } else {
      EXPECT_NE(buffered->error().find("exceeds the limit of 10000 bytes"), std::string::npos) << buffered->error();
      EXPECT_TRUE(List(dir.path()).empty());
    }
  }
}

TEST(NetHttp, AStalledTransferDoesNotHoldUpOthers) {
  TestServer server;
  // The pump helper gives up after 20 s, before this request's own limit of 30 s, so it is still
  // running when the others have finished.
  auto stalled = WebRequest::Get(server.Url("/stall"));  // default 30 s stall limit
  std::vector<std::shared_ptr<WebRequest>> others;
  // Sizes run from 50000 to 50007, so a body delivered to the wrong request would not match its
  // pattern.
  for (int i = 0; i < 8; ++i) others.push_back(WebRequest::Get(server.Url("/big/" + std::to_string(50000 + i))));
  ASSERT_TRUE(
      PumpUntil([&] { return std::all_of(others.begin(), others.end(), [](auto& r) { return r->isDone(); }); }));
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(others[i]->result(), WebResult::Success) << others[i]->error();
    EXPECT_EQ(others[i]->text(), Pattern(50000 + i));
  }
  EXPECT_FALSE(stalled->isDone());
  // Abort finishes the request inside the call; the checks that follow need no pump.
  stalled->Abort();
  EXPECT_TRUE(stalled->isDone());
  EXPECT_EQ(stalled->result(), WebResult::ConnectionError);
  EXPECT_EQ(stalled->error(), "Request aborted");
}

TEST(NetHttp, AbortedOrDroppedDownloadRemovesItsTemporaryFile) {
  TestServer server;
  ScratchDir dir;
  int calls = 0;

  auto aborted = WebRequest::Download(server.Url("/stall"), dir / "A.mp3");
  // Counts reports from both requests. The callback does not capture the request, so it does not
  // keep it alive, which the reset further down relies on.
  aborted->Then([&](WebRequest&) { ++calls; });
  // Waits until bytes have arrived, so there is a temporary file for Abort to remove.
  ASSERT_TRUE(PumpUntil([&] { return aborted->downloadedBytes() == 100; }));
  aborted->Abort();
  EXPECT_TRUE(List(dir.path()).empty());

  auto dropped = WebRequest::Download(server.Url("/stall"), dir / "B.mp3");
  dropped->Then([&](WebRequest&) { ++calls; });
  ASSERT_TRUE(PumpUntil([&] { return dropped->downloadedBytes() == 100; }));
  EXPECT_EQ(List(dir.path()).size(), 1u);
  // Releases the test's only pointer. The file must be gone on the next line, so the cleanup
  // happens with the release and not at a later pump.
  dropped.reset();  // as when the routine waiting on it is stopped
  EXPECT_TRUE(List(dir.path()).empty());

  // Extra pumps give a late callback the chance to show itself before the count is checked.
  for (int i = 0; i < 5; ++i) WebRequest::PumpAll();
  EXPECT_EQ(calls, 0) << "an abandoned request reports nothing";
}

// What shutdown does with downloads nobody dropped (their routines outlive the frame loop).
TEST(NetHttp, AbortAllEndsEveryRunningDownloadAndRemovesItsTemporaryFile) {
  TestServer server;
  ScratchDir dir;
  auto a = WebRequest::Download(server.Url("/stall"), dir / "A.mp3");
  auto b = WebRequest::Download(server.Url("/stall"), dir / "B.bin");
  // Both downloads must have written something first, or the check for an empty folder would prove
  // nothing.
  ASSERT_TRUE(PumpUntil([&] { return a->downloadedBytes() == 100 && b->downloadedBytes() == 100; }));
  EXPECT_EQ(List(dir.path()).size(), 2u);
  WebRequest::AbortAll();
  EXPECT_TRUE(List(dir.path()).empty());
  EXPECT_TRUE(a->isDone() && b->isDone());
  EXPECT_EQ(a->error(), "Request aborted");
  // The active count is read after one more pump; the files and the done flags are already settled
  // by AbortAll itself.
  WebRequest::PumpAll();
  EXPECT_EQ(WebRequest::ActiveCount(), 0u);
}

TEST(NetHttp, ThenRunsOnceInsideThePumpAndCanKeepTheRequestAlive) {
  TestServer server;
  std::vector<std::string> seen;
  auto req = WebRequest::Get(server.Url("/ok"));
  // Capturing the request in its own callback makes a cycle: the request holds the callback, which
  // holds the request. It lasts only until the callback has run, when the capture is released.
  req->Then([&seen, keep = req](WebRequest& r) {
    seen.push_back(std::string(engine::WebResultName(r.result())) + " " + std::string(r.text()));
  });
  // A weak pointer can watch the request without keeping it alive, so it can show when the cycle
  // is broken.
  std::weak_ptr<WebRequest> weak = req;
  req.reset();  // only the callback's capture holds it now
  ASSERT_TRUE(PumpUntil([&] { return !seen.empty(); }));
  EXPECT_EQ(seen, std::vector<std::string>{"Success hello world"});
  EXPECT_TRUE(weak.expired()) << "the capture is released after the callback ran";
  // Further pumps must not run the callback a second time.
  for (int i = 0; i < 3; ++i) WebRequest::PumpAll();
  EXPECT_EQ(seen.size(), 1u);
}

}  // namespace
