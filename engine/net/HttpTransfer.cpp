/*
 * Runs web transfers on libcurl's multi interface, where one driver handle carries many transfers
 * and each object owns one easy handle. Start hands the easy handle to the driver, and repeated
 * calls of Drive move the data, which reaches the object through OnBody and OnProgress. Those two
 * stop a transfer by noting the reason in abort_ and refusing to go on. libcurl then reports the
 * end through Drive to OnDone, which settles the result.
 */
#include "engine/net/HttpTransfer.h"

#include <curl/curl.h>

#include "engine/net/WebRequestPump.h"

namespace engine {
namespace {

// libcurl takes any return value other than the number of bytes offered as a failed write and ends
// the transfer.
std::size_t WriteCallback(char* data, std::size_t size, std::size_t count, void* user) {
  return static_cast<HttpTransfer*>(user)->OnBody(data, size * count);
}

// Anything but 0 tells libcurl to abort.
int ProgressCallback(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<HttpTransfer*>(user)->OnProgress() ? 0 : 1;
}

}  // namespace

void* HttpTransfer::OpenDriver() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  // May be null on failure, which Drive and CloseDriver both accept.
  return curl_multi_init();
}

void HttpTransfer::CloseDriver(void* driver) {
  if (driver) curl_multi_cleanup(static_cast<CURLM*>(driver));
}

void HttpTransfer::Drive(void* driver) {
  if (!driver) return;
  CURLM* multi = static_cast<CURLM*>(driver);
  int running = 0;
  // Does what can be done without waiting and returns; the body and progress callbacks run inside
  // this call.
  curl_multi_perform(multi, &running);
  // Every finished transfer is told before any callback runs, so no request can be dropped
  // between libcurl's message and its reading.
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    HttpTransfer* transfer = nullptr;
    curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
    // OnDone takes the handle off the driver, after which `message` is no longer valid. The code
    // is therefore passed by value and the message is not touched again.
    if (transfer) transfer->OnDone(message->data.result);
  }
}

// Only the fetch of the web build reports these; libcurl reports through OnDone.
void HttpTransfer::OnHeaders(long, std::int64_t) {}
void HttpTransfer::OnEnd(const std::string&) {}

// libcurl keeps `this` and the address of errorBuffer_, so the object must stay at one address
// while the handle is in use. If no handle can be made, easy_ stays null and Start reports it.
HttpTransfer::HttpTransfer(const std::string& url, const WebLimits& limits, Writer writer)
    : url_(url), limits_(limits), writer_(std::move(writer)), lastActivity_(std::chrono::steady_clock::now()) {
  CURL* easy = curl_easy_init();
  easy_ = easy;
  if (!easy) return;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer_);
  // Keeps libcurl from using signals for its timeouts, which would affect the whole process.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, "tiltrun");
  // Only the web: a song link must not reach into other protocols libcurl happens to speak.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
  // Without it a 404 page is a successful transfer of the error page.
  curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits_.connectTimeoutMs));
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.maxBodyBytes));
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteCallback);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  // libcurl never gives up on a silent server by itself, and its low-speed limit is coarse:
  // the stall is watched here, on every progress call.
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, ProgressCallback);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
}

HttpTransfer::~HttpTransfer() {
  // An easy handle has to leave the multi handle before it is cleaned up.
  Detach();
  if (easy_ && WebRequestPump::Alive()) curl_easy_cleanup(static_cast<CURL*>(easy_));
}

// Can be called repeatedly: once multi_ is null it does nothing. After the pump is gone only the
// pointer is cleared, with no call into libcurl.
void HttpTransfer::Detach() {
  if (multi_ && WebRequestPump::Alive()) {
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), static_cast<CURL*>(easy_));
  }
  multi_ = nullptr;
}

void HttpTransfer::Start(void* multi) {
  if (!easy_) {
    Fail(WebResult::ConnectionError, "Cannot create an HTTP transfer");
    return;
  }
  // Restarted here so that time spent between construction and Start does not count as a stall.
  lastActivity_ = std::chrono::steady_clock::now();
  pace_.Start(lastActivity_);
  CURLMcode code = curl_multi_add_handle(static_cast<CURLM*>(multi), static_cast<CURL*>(easy_));
  if (code != CURLM_OK) {
    Fail(WebResult::ConnectionError, std::string("Cannot start the transfer: ") + curl_multi_strerror(code));
    return;
  }
  // Set only after the handle was added, so that the Fail above does not try to remove a handle
  // the driver never took.
  multi_ = multi;
}

// Not for use inside a libcurl callback, where removing a handle is not allowed; this is why
// OnBody and OnProgress only set abort_ and leave the rest to OnDone.
void HttpTransfer::Fail(WebResult result, std::string error) {
  Detach();
  finished_ = true;
  result_ = result;
  error_ = std::move(error);
}

std::size_t HttpTransfer::OnBody(const char* data, std::size_t size) {
  lastActivity_ = std::chrono::steady_clock::now();
  // Negative means the length is not known yet. libcurl gives -1 when the server declared none,
  // and then it is asked again with the next data.
  if (expected_ < 0) {
    curl_off_t length = -1;
    if (curl_easy_getinfo(static_cast<CURL*>(easy_), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
        length >= 0) {
      expected_ = length;
    }
  }
  // A declared length over the limit never gets here (CURLOPT_MAXFILESIZE); this catches bodies
  // of undeclared length.
  if (received_ + size > limits_.maxBodyBytes) {
    // The piece that would cross the limit is not written at all: with a limit of 1000 and 900
    // received, 200 more bytes are refused, while 100 would still fit.
    abort_ = Abort::TooLarge;
    return 0;
  }
  if (!writer_(data, size, writeError_)) {
    abort_ = Abort::WriteFailed;
    return 0;
  }
  // Counts only what the writer accepted.
  received_ += size;
  return size;
}

bool HttpTransfer::OnProgress() {
  const auto now = std::chrono::steady_clock::now();
  // A limit of 0 or less turns this check off. The clock runs from Start or the last body data, so
  // a slow connection or a long wait for headers counts as silence too.
  if (limits_.stallTimeoutMs > 0 && now - lastActivity_ > std::chrono::milliseconds(limits_.stallTimeoutMs)) {
    abort_ = Abort::Stalled;
    return false;
  }
  // An empty text means the pace is good enough. The stall check comes first, so full silence is
  // reported as a stall and not as slowness.
  paceError_ = pace_.Judge(now, received_, expected_, limits_);
  if (!paceError_.empty()) {
    abort_ = Abort::TooSlow;
    return false;
  }
  return true;
}

void HttpTransfer::OnDone(int curlCode) {
  CURL* easy = static_cast<CURL*>(easy_);
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  // Kept for failures too; it is 0 when no response arrived.
  responseCode_ = status;
  // The buffer holds the more exact message but may be empty, and then the general text for the
  // code is used.
  std::string curlText = errorBuffer_[0] ? errorBuffer_ : curl_easy_strerror(static_cast<CURLcode>(curlCode));

  if (curlCode == CURLE_OK) {
    Detach();
    finished_ = true;
    result_ = WebResult::Success;
    return;
  }
  // A stop by our own callbacks arrives as a general write or abort code, so the reason noted in
  // abort_ has to be looked at before the code.
  if (FailForAbort()) return;
  switch (curlCode) {
    // Comes from CURLOPT_FAILONERROR: the server did answer, which sets this apart from the
    // connection errors below.
    case CURLE_HTTP_RETURNED_ERROR:
      Fail(WebResult::ProtocolError, "HTTP error " + std::to_string(status));
      return;
    case CURLE_FILESIZE_EXCEEDED:
      Fail(WebResult::ConnectionError,
           "Response body exceeds the limit of " + std::to_string(limits_.maxBodyBytes) + " bytes");
      return;
    case CURLE_PARTIAL_FILE:
      Fail(WebResult::ConnectionError, "Connection closed before the whole body arrived (" + std::to_string(received_) +
                                           " of " + std::to_string(expected_) + " bytes): " + curlText);
      return;
    default:
      Fail(WebResult::ConnectionError, curlText);
      return;
  }
}

}  // namespace engine
