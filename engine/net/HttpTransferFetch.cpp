// The web build's HttpTransfer: one GET through the browser's fetch, its body read as a stream so
// that the size limit, the stall watch and the writer see it chunk by chunk as libcurl's do.
// The page's script calls back into the transfer by its number between frames; a transfer that
// is gone is forgotten there first (its fetch aborted), so no answer reaches a dead transfer.
#include <emscripten.h>

#include <map>

#include "engine/net/HttpTransfer.h"

namespace engine {
namespace {

std::map<int, HttpTransfer*>& Live() {
  static std::map<int, HttpTransfer*> live;
  return live;
}

int Number(void* easy) { return static_cast<int>(reinterpret_cast<std::intptr_t>(easy)); }

// clang-format off
EM_JS(void, tiltrun_fetch_start, (int id, const char* url), {
  const net = Module.tiltrunNet || (Module.tiltrunNet = {live: new Map()});
  const abort = new AbortController();
  net.live.set(id, abort);
  const alive = () => net.live.get(id) === abort;
  const end = (error) => {
    if (!alive()) return;
    net.live.delete(id);
    const text = stringToNewUTF8(error);
    _tiltrun_fetch_end(id, text);
    _free(text);
  };
  fetch(UTF8ToString(url), {signal: abort.signal, redirect: "follow"}).then(async (response) => {
    if (!alive()) return;
    // A compressed body"s declared length is not the length of what arrives.
    const declared = response.headers.get("Content-Length");
    const length = declared !== null && !response.headers.get("Content-Encoding") ? Number(declared) : -1;
    if (!_tiltrun_fetch_headers(id, response.status, length)) {
      abort.abort();
      return;
    }
    const reader = response.body.getReader();
    for (;;) {
      const {done, value} = await reader.read();
      if (!alive()) return;
      if (done) break;
      const at = _malloc(value.length);
      HEAPU8.set(value, at);
      const kept = _tiltrun_fetch_body(id, at, value.length);
      _free(at);
      if (!kept) {
        abort.abort();
        return;
      }
    }
    end("");
  }).catch((e) => end(String(e && e.message || e) || "network error"));
});

EM_JS(void, tiltrun_fetch_abort, (int id), {
  const net = Module.tiltrunNet;
  const abort = net && net.live.get(id);
  if (!abort) return;
  net.live.delete(id);
  abort.abort();
});
// clang-format on

}  // namespace

extern "C" {
// Each returns 0 when the transfer is to stop (it is gone, or refused what came).
EMSCRIPTEN_KEEPALIVE int tiltrun_fetch_headers(int id, int status, double length) {
  auto it = Live().find(id);
  if (it == Live().end()) return 0;
  it->second->OnHeaders(status, static_cast<std::int64_t>(length));
  return it->second->finished() ? 0 : 1;
}
EMSCRIPTEN_KEEPALIVE int tiltrun_fetch_body(int id, const char* data, int size) {
  auto it = Live().find(id);
  if (it == Live().end()) return 0;
  return it->second->OnBody(data, static_cast<std::size_t>(size)) == static_cast<std::size_t>(size) ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE void tiltrun_fetch_end(int id, const char* error) {
  auto it = Live().find(id);
  if (it != Live().end()) it->second->OnEnd(error);
}
}

void* HttpTransfer::OpenDriver() { return nullptr; }
void HttpTransfer::CloseDriver(void*) {}

// The browser moves the transfers; here only the stall watch runs.
void HttpTransfer::Drive(void*) {
  std::vector<HttpTransfer*> due;
  for (auto& [id, transfer] : Live()) due.push_back(transfer);
  for (HttpTransfer* t : due)
    if (!t->OnProgress()) t->OnDone(0);
}

HttpTransfer::HttpTransfer(const std::string& url, const WebLimits& limits, Writer writer)
    : url_(url), limits_(limits), writer_(std::move(writer)), lastActivity_(std::chrono::steady_clock::now()) {}

HttpTransfer::~HttpTransfer() { Detach(); }

void HttpTransfer::Detach() {
  if (!multi_) return;
  Live().erase(Number(easy_));
  tiltrun_fetch_abort(Number(easy_));
  multi_ = nullptr;
}

void HttpTransfer::Start(void*) {
  static int next = 1;
  const int id = next++;
  easy_ = reinterpret_cast<void*>(static_cast<std::intptr_t>(id));
  multi_ = this;  // on the browser's list
  lastActivity_ = std::chrono::steady_clock::now();
  pace_.Start(lastActivity_);
  Live()[id] = this;
  tiltrun_fetch_start(id, url_.c_str());
}

void HttpTransfer::Fail(WebResult result, std::string error) {
  Detach();
  finished_ = true;
  result_ = result;
  error_ = std::move(error);
}

void HttpTransfer::OnHeaders(long status, std::int64_t length) {
  lastActivity_ = std::chrono::steady_clock::now();
  responseCode_ = status;
  if (status < 200 || status >= 300) {
    Fail(WebResult::ProtocolError, "HTTP error " + std::to_string(status));
    return;
  }
  expected_ = length;
  if (length >= 0 && static_cast<std::uint64_t>(length) > limits_.maxBodyBytes)
    Fail(WebResult::ConnectionError,
         "Response body exceeds the limit of " + std::to_string(limits_.maxBodyBytes) + " bytes");
}

std::size_t HttpTransfer::OnBody(const char* data, std::size_t size) {
  lastActivity_ = std::chrono::steady_clock::now();
  if (received_ + size > limits_.maxBodyBytes) {
    abort_ = Abort::TooLarge;
    OnDone(0);
    return 0;
  }
  if (!writer_(data, size, writeError_)) {
    abort_ = Abort::WriteFailed;
    OnDone(0);
    return 0;
  }
  received_ += size;
  return size;
}

bool HttpTransfer::OnProgress() {
  const auto now = std::chrono::steady_clock::now();
  // The browser does not tell connecting from waiting: the stall limit, from the start, covers both.
  if (limits_.stallTimeoutMs > 0 && now - lastActivity_ > std::chrono::milliseconds(limits_.stallTimeoutMs)) {
    abort_ = Abort::Stalled;
    return false;
  }
  paceError_ = pace_.Judge(now, received_, expected_, limits_);
  if (!paceError_.empty()) {
    abort_ = Abort::TooSlow;
    return false;
  }
  return true;
}

void HttpTransfer::OnEnd(const std::string& error) {
  if (finished_) return;
  if (error.empty() && (expected_ < 0 || received_ == static_cast<std::uint64_t>(expected_))) {
    Detach();
    finished_ = true;
    result_ = WebResult::Success;
    return;
  }
  if (responseCode_ == 0) {
    Fail(WebResult::ConnectionError, "Cannot reach " + url_ + ": " + error);
    return;
  }
  Fail(WebResult::ConnectionError, "Connection closed before the whole body arrived (" + std::to_string(received_) +
                                       " of " + std::to_string(expected_) + " bytes)" +
                                       (error.empty() ? std::string() : ": " + error));
}

// An abort of this side's own: the stall watch, the size limit or the writer.
void HttpTransfer::OnDone(int) {
  if (finished_) return;
  if (!FailForAbort()) Fail(WebResult::ConnectionError, "Request aborted");
}

}  // namespace engine
