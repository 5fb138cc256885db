#pragma once
// The process-wide driver behind WebRequest::PumpAll: the libcurl multi handle, the list of
// requests in flight and the worker thread. Internal to the net layer.
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/net/WebRequest.h"
#include "engine/net/WorkerQueue.h"

namespace engine {

class WebRequestPump {
 public:
  static WebRequestPump& Instance();
  // False once the pump has been torn down at process exit; requests that outlive it then leak
  // their libcurl handles instead of touching a destroyed multi handle.
  static bool Alive();

  ~WebRequestPump();

  void* multi() const { return multi_; }
  WorkerQueue& worker() { return worker_; }
  WebLimits& defaults() { return defaults_; }

  // Puts the request on the list looked at by every pump (once).
  void Track(const std::shared_ptr<WebRequest>& request);
  void Pump();
  std::size_t ActiveCount() const;
  void AbortAll();

 private:
  WebRequestPump();

  void* multi_ = nullptr;
  std::vector<std::weak_ptr<WebRequest>> active_;
  WebLimits defaults_;
  WorkerQueue worker_;  // declared last: joined first, while everything else still exists
};

}  // namespace engine
