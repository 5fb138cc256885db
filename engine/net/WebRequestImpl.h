#pragma once
// The state of one WebRequest. Internal to the net layer.
#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/HttpTransfer.h"
#include "engine/net/StagedFile.h"
#include "engine/net/WebRequest.h"

namespace engine {

// Shared with the worker thread. The main thread reads it only after `done` is set.
struct WorkerTask {
  WorkerJob job;
  std::vector<std::uint8_t> body;
  WorkerOutcome outcome;
  std::atomic<bool> done{false};
  std::atomic<bool> cancelled{false};
};

struct WebRequest::Impl {
  enum class Stage { Local, Transfer, Worker, Done };

  std::string url;
  std::string dest;
  WebLimits limits;
  WorkerJob worker;
  VerifyJob verify;

  Stage stage = Stage::Local;
  WebResult result = WebResult::InProgress;
  long responseCode = 0;
  std::string error;
  std::string startError;  // the destination could not be opened; reported by the first pump

  std::vector<std::uint8_t> body;
  std::uint64_t received = 0;
  std::int64_t expected = -1;
  std::any value;

  std::unique_ptr<HttpTransfer> http;
  std::unique_ptr<StagedFile> staged;
  std::shared_ptr<WorkerTask> task;

  std::vector<std::function<void(WebRequest&)>> callbacks;
  bool tracked = false;

  ~Impl();

  // Stores body bytes into the buffer or the staged file.
  bool Store(const char* data, std::size_t size, std::string& err);
  // One pump's worth of progress. Returns true while the request needs further pumps.
  bool Advance(WebRequest& self);

 private:
  void ReadLocal();
  void TransferEnded();
  void Settle(WebResult r, std::string err);
  // Runs `job` on the net worker; its outcome comes back through Advance in the Worker stage.
  void StartWorker(WorkerJob job, std::vector<std::uint8_t> input);
  void Finish(WebResult r, std::string err);
};

}  // namespace engine
