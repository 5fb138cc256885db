#pragma once
// One http(s) GET on the pump's libcurl multi handle: time-outs, the body size limit and the
// mapping of libcurl's outcome to a WebResult. Internal to the net layer; keeps libcurl out of
// every header.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/net/WebRequest.h"

namespace engine {

class HttpTransfer {
 public:
  // Receives body bytes in order. Returns false (with a message) when it cannot keep them.
  using Writer = std::function<bool(const char* data, std::size_t size, std::string& error)>;

  HttpTransfer(const std::string& url, const WebLimits& limits, Writer writer);
  ~HttpTransfer();  // removes the transfer from the multi handle if still on it
  HttpTransfer(const HttpTransfer&) = delete;
  HttpTransfer& operator=(const HttpTransfer&) = delete;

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

  // libcurl callbacks (called inside curl_multi_perform on the main thread).
  std::size_t OnBody(const char* data, std::size_t size);
  bool OnProgress();  // false aborts the transfer

 private:
  enum class Abort { None, Stalled, TooLarge, WriteFailed };
  void Detach();
  void Fail(WebResult result, std::string error);

  void* easy_ = nullptr;
  void* multi_ = nullptr;
  WebLimits limits_;
  Writer writer_;
  char errorBuffer_[256] = {};

  std::chrono::steady_clock::time_point lastActivity_;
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
