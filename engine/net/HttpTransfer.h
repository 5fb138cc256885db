#pragma once
// One http(s) GET: time-outs, the body size limit and the mapping of the transfer's outcome to a
// WebResult. On the desktop it runs on the pump's libcurl multi handle (HttpTransfer.cpp); in the
// web build on the browser's fetch (HttpTransferFetch.cpp), whose answers land between frames.
// Internal to the net layer; keeps libcurl and the browser out of every header.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/net/WebRequest.h"

namespace engine {

// The pace a transfer must keep (WebLimits): a slowest average rate over each window and a deadline
// for the whole body. Both kinds of transfer judge it on each progress call.
class TransferPace {
 public:
  using Clock = std::chrono::steady_clock;
  void Start(Clock::time_point now);
  // Empty while the transfer keeps its pace; otherwise why it does not.
  std::string Judge(Clock::time_point now, std::uint64_t received, std::int64_t expected, const WebLimits& limits);

 private:
  Clock::time_point started_{}, windowStart_{};
  std::uint64_t windowBytes_ = 0;
};

class HttpTransfer {
 public:
  // Receives body bytes in order. Returns false (with a message) when it cannot keep them.
  using Writer = std::function<bool(const char* data, std::size_t size, std::string& error)>;

  HttpTransfer(const std::string& url, const WebLimits& limits, Writer writer);
  ~HttpTransfer();  // removes the transfer from the multi handle if still on it
  HttpTransfer(const HttpTransfer&) = delete;
  HttpTransfer& operator=(const HttpTransfer&) = delete;

  // The process's transfer driver, made once by the pump (libcurl's multi handle; none in the
  // web build), driven by it every frame and closed at exit.
  static void* OpenDriver();
  static void CloseDriver(void* driver);
  // Moves every transfer on `driver` on and finishes those that ended (or stalled).
  static void Drive(void* driver);

  // Adds the transfer to `multi`. On failure the transfer is finished with the reason.
  void Start(void* multi);
  // Called by the pump when libcurl reports the transfer done.
  void OnDone(int curlCode);

  bool finished() const { return finished_; }
  WebResult result() const { return result_; }
  long responseCode() const { return responseCode_; }
  const std::string& error() const { return error_; }
  std::uint64_t received() const { return received_; }
  std::int64_t expected() const { return expected_; }

  // The transfer's callbacks, on the main thread (inside curl_multi_perform; between frames in
  // the web build). OnBody returns how much it kept (less: abort); OnProgress false aborts.
  std::size_t OnBody(const char* data, std::size_t size);
  bool OnProgress();
  // Web build: the answer's status and declared body length (-1: none), and the end of the body
  // (`error` empty) or the reason it broke off.
  void OnHeaders(long status, std::int64_t length);
  void OnEnd(const std::string& error);

 private:
  enum class Abort { None, Stalled, TooSlow, TooLarge, WriteFailed };
  void Detach();
  void Fail(WebResult result, std::string error);
  // Finishes the transfer with the reason this side broke it off; false when it did not.
  bool FailForAbort();

  std::string url_;
  void* easy_ = nullptr;  // libcurl's handle; the fetch's number in the web build
  void* multi_ = nullptr;
  WebLimits limits_;
  Writer writer_;
  char errorBuffer_[256] = {};

  std::chrono::steady_clock::time_point lastActivity_;
  TransferPace pace_;
  std::string paceError_;
  std::uint64_t received_ = 0;
  std::int64_t expected_ = -1;
  Abort abort_ = Abort::None;
  std::string writeError_;

  bool finished_ = false;
  WebResult result_ = WebResult::InProgress;
  long responseCode_ = 0;
  std::string error_;
};

}  // namespace engine
