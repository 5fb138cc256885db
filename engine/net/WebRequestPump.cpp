#include "engine/net/WebRequestPump.h"

#include "engine/net/HttpTransfer.h"
#include "engine/net/WebRequestImpl.h"

namespace engine {
namespace {
// Trivially destructible, so it is still readable while other statics are torn down.
bool g_alive = false;
}  // namespace

WebRequestPump& WebRequestPump::Instance() {
  static WebRequestPump pump;
  return pump;
}

bool WebRequestPump::Alive() { return g_alive; }

WebRequestPump::WebRequestPump() {
  multi_ = HttpTransfer::OpenDriver();
  g_alive = true;
}

WebRequestPump::~WebRequestPump() {
  // Requests that outlive the frame loop (held by routines nobody destroys at exit) would keep
  // their temporary files; a clean exit ends them here, while libcurl is still there.
  AbortAll();
  g_alive = false;
  HttpTransfer::CloseDriver(multi_);
  multi_ = nullptr;
}

void WebRequestPump::Track(const std::shared_ptr<WebRequest>& request) {
  WebRequest::Impl& impl = *request->impl_;
  if (impl.tracked) return;
  impl.tracked = true;
  active_.push_back(request);
}

void WebRequestPump::Pump() {
  HttpTransfer::Drive(multi_);
  // CPU work after transfers, where it runs on the main loop (the web build); nothing otherwise.
  WorkerQueue::RunAllDue();

  // Callbacks may start requests (appended to active_, looked at next pump) or drop others.
  std::vector<std::weak_ptr<WebRequest>> current;
  current.swap(active_);
  std::vector<std::weak_ptr<WebRequest>> kept;
  kept.reserve(current.size());
  for (auto& weak : current) {
    std::shared_ptr<WebRequest> request = weak.lock();
    if (!request) continue;
    if (request->impl_->Advance(*request)) {
      kept.push_back(request);
    } else {
      request->impl_->tracked = false;
    }
  }
  kept.insert(kept.end(), active_.begin(), active_.end());
  active_.swap(kept);
}

void WebRequestPump::AbortAll() {
  std::vector<std::weak_ptr<WebRequest>> current = active_;
  for (auto& weak : current)
    if (std::shared_ptr<WebRequest> request = weak.lock()) request->Abort();
}

std::size_t WebRequestPump::ActiveCount() const {
  std::size_t count = 0;
  for (auto& weak : active_)
    if (!weak.expired()) ++count;
  return count;
}

}  // namespace engine
