#pragma once
// Web requests that never block the frame loop.
//
//   auto req = engine::WebRequest::Get("https://songs.example/abc.mp3");
//   ...                       // the host calls WebRequest::PumpAll() once per frame
//   if (req->isDone() && req->result() == engine::WebResult::Success) use(req->bytes());
//
// In a routine: `co_await req->Wait();` (polled once per frame like any IsDone() wait).
//
// URLs:
//   http:// https://   fetched with libcurl's multi interface; redirects are followed (at most 5,
//                      http and https only).
//   file://PATH        read from disk during the next PumpAll(). PATH is taken as written (no
//                      percent-decoding): the game builds these URLs by joining a folder and a name.
//   jar:file://<Application::dataPath()>!/assets/NAME
//                      a packaged asset, read from Application::packagedAssetsPath()/NAME during the
//                      next PumpAll(); a NAME that tries to leave that folder is refused.
//   anything else      fails with ConnectionError during the next PumpAll().
//
// Engine limits (WebLimits; process defaults set with SetDefaultLimits, or per request):
//   connect time-out          10 s   to open the connection (DNS, TCP, TLS).
//   stalled-transfer time-out 30 s   no body byte received for this long, measured from the start
//                                    of the request and after every received byte; a silent server.
//   slowest pace              4 KiB/s  on average over each 30 s of the transfer: a server that
//                                    trickles a byte now and then to keep the stall limit at bay.
//   deadline                  60 s + the declared length at the slowest pace (without one, what
//                                    arrived so far at it): the whole body, however it arrives.
//   body size limit           512 MiB  for http and local files; a declared Content-Length over the
//                                    limit fails before the body, an undeclared one once the limit
//                                    is crossed.
// All of them end the request with ConnectionError and a message naming the limit.
//
// Download(url, destPath) streams the body into a temporary file in destPath's folder
// ("." + file name + ".XXXXXX.part"), flushes it to disk and renames it over destPath only when the
// whole body arrived. On any failure, abort or drop of the request the temporary file is removed and
// destPath is left exactly as it was (absent, or the previous complete file). A file therefore
// either is complete or does not exist. Missing parent folders are created.
//
// Verify step (WebRequestOptions::verify): a download whose whole body arrived is checked on the
// net worker thread before the rename. A refused body ends the request with DataProcessingError and
// the verifier's text; its temporary file is removed and destPath is left as it was. A 200 answer
// that carries the wrong thing (an error page, an empty body) never reaches the destination.
//
// Worker step (WebRequestOptions::worker): after a buffered request succeeds, the job runs on the
// engine's net worker thread with the body, and the request completes on the main thread during a
// later PumpAll() with the job's outcome. An audio-clip request is this: download the bytes, decode
// the MP3 on the worker, complete on the main thread with the clip in value():
//
//   WebRequestOptions o;
//   o.worker = [](std::vector<std::uint8_t>& body) {
//     WorkerOutcome out;
//     auto clip = DecodeClip(body);                  // runs on the worker thread
//     if (!clip) out.error = "not MPEG audio"; else out.value = clip;
//     return out;
//   };
//   auto req = WebRequest::Get(url, std::move(o));
//   ... req->valueAs<std::shared_ptr<AudioClip>>()   // on the main thread, once done
//
// Threading: create, read, pump and drop requests on the main thread only. Completion callbacks
// (Then) run on the main thread inside PumpAll(), never inside the call that registers them.
//
// Lifetime: the handle owns the request. Dropping the last handle (for instance when the routine
// that waits on it is stopped) aborts the transfer and removes any temporary file; the request is
// never completed and its callbacks are not called. A callback may capture the handle to keep a
// request alive on its own: the capture is released once the callbacks have run.
#include <any>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class WebResult {
  InProgress,           // not done yet
  Success,              // the whole body arrived (and, with a destination, is in place)
  ConnectionError,      // transport failure: cannot connect, cut-off body, time-out, size limit,
                        // missing local file, unsupported URL, aborted
  ProtocolError,        // the server answered with an HTTP error status (400 and up)
  DataProcessingError,  // the body arrived but could not be used: the worker job failed, or the
                        // destination file could not be written
};

const char* WebResultName(WebResult result);

struct WebLimits {
  int connectTimeoutMs = 10'000;           // 0: libcurl's own (300 s)
  int stallTimeoutMs = 30'000;             // 0 or less: no stall limit
  std::uint64_t minBytesPerSecond = 4096;  // 0: no slowest pace
  int rateWindowMs = 30'000;               // the pace is judged over each window this long
  int deadlineMs = 60'000;                 // 0 or less: no deadline
  std::uint64_t maxBodyBytes = std::uint64_t{512} << 20;
};

// What a worker job hands back. An empty `error` means success; `value` is then the request's
// value() (for an audio-clip request, the clip).
struct WorkerOutcome {
  std::string error;
  std::any value;
};

// Runs on the worker thread with the body. It may keep (move out) the bytes; bytes() of the
// request then holds whatever the job left behind.
using WorkerJob = std::function<WorkerOutcome(std::vector<std::uint8_t>& body)>;

// Runs on the worker thread with the path of a download's complete temporary file, before it is
// renamed into place. An empty answer accepts the body; any other text refuses it.
using VerifyJob = std::function<std::string(const std::string& tempPath)>;

struct WebRequestOptions {
  std::optional<WebLimits> limits;  // empty: the process defaults
  WorkerJob worker;                 // buffered requests only; ignored by Download
  VerifyJob verify;                 // Download only; ignored by Get
};

class WebRequest;

// Awaitable wait on a request: `co_await request->Wait();`. Holding it keeps the request alive.
struct WebRequestWait {
  std::shared_ptr<const WebRequest> request;
  bool IsDone() const;
};

class WebRequest : public std::enable_shared_from_this<WebRequest> {
 public:
  // A GET whose body is buffered in memory.
  static std::shared_ptr<WebRequest> Get(std::string url, WebRequestOptions options = {});
  // A GET whose body is written to destPath (see the header comment for the guarantees).
  static std::shared_ptr<WebRequest> Download(std::string url, std::string destPath, WebRequestOptions options = {});

  // Advances every transfer without blocking, finishes local reads and worker steps, and runs
  // the completion callbacks of the requests that finished. The host calls it once per frame.
  static void PumpAll();
  // Requests not yet done or with callbacks still to run.
  static std::size_t ActiveCount();
  // Aborts every request still running (see Abort). Process shutdown calls it, so an exit while a
  // download runs leaves no temporary file behind.
  static void AbortAll();

  static const WebLimits& DefaultLimits();
  static void SetDefaultLimits(const WebLimits& limits);

  ~WebRequest();
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  const std::string& url() const;
  const std::string& destPath() const;  // empty for a buffered request

  bool isDone() const;
  bool IsDone() const { return isDone(); }
  WebResult result() const;
  bool succeeded() const { return result() == WebResult::Success; }
  // HTTP status of the last response (0 for local files and when no response arrived).
  long responseCode() const;
  // Empty on success; otherwise what went wrong, for logs and players.
  const std::string& error() const;

  // The buffered body (empty for Download). Complete only on Success.
  const std::vector<std::uint8_t>& bytes() const;
  std::string_view text() const;
  std::vector<std::uint8_t> TakeBytes();

  // Body bytes received so far, the declared size (-1 when unknown), and their ratio (0 while the
  // size is unknown, 1 once done).
  std::uint64_t downloadedBytes() const;
  std::int64_t expectedBytes() const;
  float downloadProgress() const;

  // The worker job's value once done (empty without a worker job).
  const std::any& value() const;
  template <class T>
  const T* valueAs() const {
    return std::any_cast<T>(&value());
  }

  // Calls `callback` on the main thread, inside a PumpAll(), once the request is done. Registered
  // on a request already done, it runs during the next PumpAll().
  void Then(std::function<void(WebRequest&)> callback);

  // Stops the request at once: result ConnectionError "Request aborted", temporary file removed,
  // callbacks dropped. Does nothing once done.
  void Abort();

  WebRequestWait Wait() const;

  struct Impl;

 private:
  WebRequest();
  std::unique_ptr<Impl> impl_;
  friend class WebRequestPump;
};

}  // namespace engine
