/*
 * Carries a request from its creation to its callbacks. Download sets up the destination and the
 * source; Advance then moves the request through Local or Transfer, and sometimes Worker, to Done,
 * with Settle deciding whether a worker step comes between. Body bytes from both sources pass
 * through Store, into the staged file or into memory. Jobs on the worker thread share only a
 * WorkerTask with the request; the rest of its state has no locking and belongs to the thread that
 * pumps.
 */
#include "engine/net/WebRequest.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "engine/net/LocalUrl.h"
#include "engine/net/WebRequestImpl.h"
#include "engine/net/WebRequestPump.h"

namespace engine {
namespace {

std::string TooLarge(std::uint64_t limit) {
  return "Response body exceeds the limit of " + std::to_string(limit) + " bytes";
}

std::shared_ptr<WebRequest> Tracked(std::shared_ptr<WebRequest> request) {
  WebRequestPump::Instance().Track(request);
  return request;
}

}  // namespace

const char* WebResultName(WebResult result) {
  switch (result) {
    case WebResult::InProgress:
      return "InProgress";
    case WebResult::Success:
      return "Success";
    case WebResult::ConnectionError:
      return "ConnectionError";
    case WebResult::ProtocolError:
      return "ProtocolError";
    case WebResult::DataProcessingError:
      return "DataProcessingError";
  }
  return "?";
}

bool WebRequestWait::IsDone() const { return !request || request->isDone(); }

// ---- Impl ---------------------------------------------------------------------------------------

WebRequest::Impl::~Impl() {
  // The posted job holds its own reference to the task, so it may outlive this object; the flag
  // only skips a job that has not begun.
  if (task) task->cancelled = true;
  http.reset();    // off the multi handle before the staged file goes
  staged.reset();  // removes an uncommitted temporary file
}

bool WebRequest::Impl::Store(const char* data, std::size_t size, std::string& err) {
  if (staged) return staged->Write(data, size, err);
  body.insert(body.end(), data, data + size);
  return true;
}

// Returns true while there is more to do: the request is unfinished, or a callback registered
// another one. The caller must keep the request alive during the call, since callbacks may release
// other handles and members are read after they return.
bool WebRequest::Impl::Advance(WebRequest& self) {
  switch (stage) {
    case Stage::Local:
      if (!startError.empty()) {
        Finish(WebResult::DataProcessingError, std::move(startError));
      } else {
        ReadLocal();
      }
      break;
    case Stage::Transfer:
      if (http && http->finished()) TransferEnded();
      break;
    case Stage::Worker:
      // The acquire pairs with the release store in StartWorker, so body and outcome are fully
      // written once done reads true.
      if (task && task->done.load(std::memory_order_acquire)) {
        body = std::move(task->body);
        WorkerOutcome outcome = std::move(task->outcome);
        task.reset();
        // A staged file still present here means the job was the verify step; Settle starts the
        // ordinary worker job only without a destination.
        if (staged) {
          // The verify step of a download: rename the checked file into place, or drop it.
          std::string err = std::move(outcome.error);
          bool ok = err.empty() && staged->Commit(err);
          if (!ok) staged->Discard();
          staged.reset();
          Finish(ok ? WebResult::Success : WebResult::DataProcessingError, std::move(err));
        } else if (outcome.error.empty()) {
          value = std::move(outcome.value);
          Finish(WebResult::Success, {});
        } else {
          Finish(WebResult::DataProcessingError, std::move(outcome.error));
        }
      }
      break;
    case Stage::Done:
      break;
  }
  if (stage != Stage::Done) return true;
  // Run the callbacks of a finished request; ones registered meanwhile wait for the next pump.
  std::vector<std::function<void(WebRequest&)>> due;
  // Swapped out first because a callback may call Then, which would grow the list being walked.
  due.swap(callbacks);
  for (auto& callback : due) callback(self);
  due.clear();  // releases handles the callbacks captured
  return !callbacks.empty();
}

void WebRequest::Impl::ReadLocal() {
  UrlKind kind = ClassifyUrl(url);
  std::string path = LocalUrlPath(url);
  if (path.empty()) {
    Settle(WebResult::ConnectionError,
           kind == UrlKind::PackagedAsset ? "Not a packaged asset: " + url : "Unsupported URL: " + url);
    return;
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    Settle(WebResult::ConnectionError, "Cannot open " + path + ": " + std::strerror(errno));
    return;
  }
  struct stat info {};
  // fopen can open a directory for reading, so the type is checked on the opened file itself.
  if (::fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
    std::fclose(file);
    Settle(WebResult::ConnectionError, "Not a file: " + path);
    return;
  }
  expected = static_cast<std::int64_t>(info.st_size);
  if (static_cast<std::uint64_t>(info.st_size) > limits.maxBodyBytes) {
    std::fclose(file);
    Settle(WebResult::ConnectionError, TooLarge(limits.maxBodyBytes));
    return;
  }
  if (!staged) body.reserve(static_cast<std::size_t>(info.st_size));
  char chunk[64 * 1024];
  std::string err;
  for (;;) {
    std::size_t n = std::fread(chunk, 1, sizeof chunk, file);
    if (n > 0) {
      if (received + n > limits.maxBodyBytes) {  // the file grew while being read
        std::fclose(file);
        Settle(WebResult::ConnectionError, TooLarge(limits.maxBodyBytes));
        return;
      }
      if (!Store(chunk, n, err)) {
        std::fclose(file);
        Settle(WebResult::DataProcessingError, err);
        return;
      }
      received += n;
    }
    // A short read means the end of the file or an error, and ferror below tells which. A file of
    // exactly 65536 bytes takes a second read, which returns 0.
    if (n < sizeof chunk) break;
  }
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    Settle(WebResult::ConnectionError, "Cannot read " + path);
    return;
  }
  Settle(WebResult::Success, {});
}

void WebRequest::Impl::TransferEnded() {
  // Copied out before http is dropped, because the getters switch to these members as soon as it
  // is null.
  received = http->received();
  expected = http->expected();
  responseCode = http->responseCode();
  WebResult r = http->result();
  std::string err = http->error();
  http.reset();
  Settle(r, std::move(err));
}

// Decides what follows the fetch. A good download with a verify step goes to the worker; any other
// staged file is committed or discarded here; a good in-memory body goes to the worker if a job
// was given. A failed fetch skips both jobs, and a failed Commit turns success into
// DataProcessingError.
void WebRequest::Impl::Settle(WebResult r, std::string err) {
  if (staged && r == WebResult::Success && verify) {
    // The file stays open and locked while the worker reads it by name.
    StartWorker(
        [check = std::move(verify), path = staged->tempPath()](std::vector<std::uint8_t>&) {
          return WorkerOutcome{check(path), {}};
        },
        {});
    verify = nullptr;
    return;
  }
  if (staged) {
    if (r == WebResult::Success) {
      if (!staged->Commit(err)) r = WebResult::DataProcessingError;
    } else {
      staged->Discard();
    }
    staged.reset();
  }
  // Tests dest, because staged was already reset above; a download therefore never runs the worker
  // job.
  if (r == WebResult::Success && worker && dest.empty()) {
    StartWorker(std::move(worker), std::move(body));
    body.clear();
    return;
  }
  Finish(r, std::move(err));
}

// The body moves into the task and comes back in Advance, so bytes() is empty in between.
void WebRequest::Impl::StartWorker(WorkerJob job, std::vector<std::uint8_t> input) {
  task = std::make_shared<WorkerTask>();
  task->job = std::move(job);
  task->body = std::move(input);
  stage = Stage::Worker;
  WebRequestPump::Instance().worker().Post([t = task] {
    if (!t->cancelled.load()) {
      // An exception must not skip the store to done, or the request would stay in Stage::Worker.
      try {
        t->outcome = t->job(t->body);
      } catch (const std::exception& e) {
        t->outcome = WorkerOutcome{std::string("Worker step failed: ") + e.what(), {}};
      } catch (...) {
        t->outcome = WorkerOutcome{"Worker step failed", {}};
      }
    }
    t->job = nullptr;
    t->done.store(true, std::memory_order_release);
  });
}

void WebRequest::Impl::Finish(WebResult r, std::string err) {
  stage = Stage::Done;
  result = r;
  error = r == WebResult::Success ? std::string() : std::move(err);
  // An undeclared length is replaced by the actual size, so a finished 300-byte body reports 300
  // expected bytes instead of -1.
  if (r == WebResult::Success && expected < 0) expected = static_cast<std::int64_t>(received);
}

// ---- WebRequest ---------------------------------------------------------------------------------

WebRequest::WebRequest() : impl_(std::make_unique<Impl>()) {}
WebRequest::~WebRequest() = default;

std::shared_ptr<WebRequest> WebRequest::Get(std::string url, WebRequestOptions options) {
  return Download(std::move(url), {}, std::move(options));
}

std::shared_ptr<WebRequest> WebRequest::Download(std::string url, std::string destPath, WebRequestOptions options) {
  std::shared_ptr<WebRequest> request(new WebRequest());
  Impl& impl = *request->impl_;
  WebRequestPump& pump = WebRequestPump::Instance();
  impl.url = std::move(url);
  impl.dest = std::move(destPath);
  impl.limits = options.limits ? *options.limits : pump.defaults();
  impl.worker = std::move(options.worker);
  impl.verify = std::move(options.verify);

  // Opened before the transfer starts, since Store picks the file or memory by whether staged is
  // set.
  if (!impl.dest.empty()) {
    impl.staged = std::make_unique<StagedFile>();
    std::string err;
    if (!impl.staged->Open(impl.dest, err)) {
      impl.staged.reset();
      impl.startError = err;  // like every outcome, reported by a pump, never inside this call
      return Tracked(std::move(request));
    }
  }
  if (ClassifyUrl(impl.url) == UrlKind::Http) {
    impl.stage = Impl::Stage::Transfer;
    // The writer keeps a reference to impl, which stays valid because Impl owns the transfer and
    // drops it first when destroyed.
    impl.http = std::make_unique<HttpTransfer>(
        impl.url, impl.limits,
        [&impl](const char* data, std::size_t size, std::string& err) { return impl.Store(data, size, err); });
    impl.http->Start(pump.multi());
  }
  // Local and unsupported URLs are settled by the next pump, like a transfer's first answer.
  return Tracked(std::move(request));
}

void WebRequest::PumpAll() { WebRequestPump::Instance().Pump(); }
std::size_t WebRequest::ActiveCount() { return WebRequestPump::Instance().ActiveCount(); }
void WebRequest::AbortAll() { WebRequestPump::Instance().AbortAll(); }
const WebLimits& WebRequest::DefaultLimits() { return WebRequestPump::Instance().defaults(); }
// Download copies the limits, so requests already made keep theirs.
void WebRequest::SetDefaultLimits(const WebLimits& limits) { WebRequestPump::Instance().defaults() = limits; }

const std::string& WebRequest::url() const { return impl_->url; }
const std::string& WebRequest::destPath() const { return impl_->dest; }
bool WebRequest::isDone() const { return impl_->stage == Impl::Stage::Done; }
WebResult WebRequest::result() const { return impl_->result; }
long WebRequest::responseCode() const { return impl_->http ? impl_->http->responseCode() : impl_->responseCode; }
const std::string& WebRequest::error() const { return impl_->error; }
const std::vector<std::uint8_t>& WebRequest::bytes() const { return impl_->body; }

std::string_view WebRequest::text() const {
  return {reinterpret_cast<const char*>(impl_->body.data()), impl_->body.size()};
}

// Leaves the body empty, while downloadedBytes keeps its count.
std::vector<std::uint8_t> WebRequest::TakeBytes() { return std::move(impl_->body); }

std::uint64_t WebRequest::downloadedBytes() const { return impl_->http ? impl_->http->received() : impl_->received; }

std::int64_t WebRequest::expectedBytes() const { return impl_->http ? impl_->http->expected() : impl_->expected; }

// Stays at 0 while the length is unknown and reads 1 once the request is done, even after a
// failure; 250 of 1000 bytes gives 0.25.
float WebRequest::downloadProgress() const {
  if (isDone()) return 1.0f;
  std::int64_t total = expectedBytes();
  if (total <= 0) return 0.0f;
  return static_cast<float>(static_cast<double>(downloadedBytes()) / static_cast<double>(total));
}

const std::any& WebRequest::value() const { return impl_->value; }

// Tracking again lets a callback added after the end still run, on a later pump. The request must
// be owned by a shared_ptr, or shared_from_this throws.
void WebRequest::Then(std::function<void(WebRequest&)> callback) {
  if (!callback) return;
  impl_->callbacks.push_back(std::move(callback));
  WebRequestPump::Instance().Track(shared_from_this());
}

// Finishes the request at once and drops its callbacks without running them; a request already
// done keeps its result.
void WebRequest::Abort() {
  if (isDone()) return;
  Impl& impl = *impl_;
  if (impl.task) impl.task->cancelled = true;
  impl.task.reset();
  impl.http.reset();
  impl.staged.reset();
  impl.callbacks.clear();
  impl.body.clear();
  impl.stage = Impl::Stage::Done;
  impl.result = WebResult::ConnectionError;
  impl.error = "Request aborted";
}

WebRequestWait WebRequest::Wait() const { return WebRequestWait{shared_from_this()}; }

}  // namespace engine
