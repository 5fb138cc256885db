/*
 * Holds the process-wide cloud clients and implements the local ones: a delayed dependency answer,
 * a remote configuration fetched over HTTP and push messages read from a folder. Slow work runs on
 * worker threads in the native build and from browser callbacks on the web. A fetched
 * configuration passes from Fetch through Accept into a held set, and GetValue sees it only after
 * ActivateFetched. Push messages go from the reader thread into a locked list that Tick empties on
 * the main thread. Destructors signal their workers and join them before the members those use are
 * gone.
 */
#include "sdk/cloud/LocalCloud.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "engine/net/WebRequest.h"
#else
#include <curl/curl.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "engine/core/Application.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/io/FileUtil.h"
#include "engine/io/Json.h"

namespace fs = std::filesystem;

namespace sdk {

const char* DependencyStatusName(DependencyStatus s) {
  switch (s) {
    case DependencyStatus::Available:
      return "Available";
    case DependencyStatus::UnavailableDisabled:
      return "UnavailableDisabled";
    case DependencyStatus::UnavailableInvalid:
      return "UnavailableInvalid";
    case DependencyStatus::UnavilableMissing:
      return "UnavilableMissing";
    case DependencyStatus::UnavailablePermission:
      return "UnavailablePermission";
    case DependencyStatus::UnavailableUpdaterequired:
      return "UnavailableUpdaterequired";
    case DependencyStatus::UnavailableUpdating:
      return "UnavailableUpdating";
    case DependencyStatus::UnavailableOther:
      return "UnavailableOther";
  }
  // Reached only by a number outside the enumerators, such as one cast from an int.
  return "UnavailableOther";
}

// ---- process-wide clients -------------------------------------------------------------------------

namespace {
// Each pair of type arguments has its own static pointer, so a getter and its setter must name the
// same pair or they would work on different slots.
template <class I, class Local>
std::shared_ptr<I>& Slot() {
  static std::shared_ptr<I> s;
  return s;
}
}  // namespace

ICloudDependencies& Cloud() {
  auto& s = Slot<ICloudDependencies, LocalCloudDependencies>();
  // Made on first use, which also reads cloud.json through the constructor's default argument.
  // After SetCloud(nullptr) the next call makes a new local client. The reference returned is good
  // only while the slot, or another owner, holds that client.
  if (!s) s = std::make_shared<LocalCloudDependencies>();
  return *s;
}
void SetCloud(std::shared_ptr<ICloudDependencies> c) {
  Slot<ICloudDependencies, LocalCloudDependencies>() = std::move(c);
}
IRemoteConfigClient& RemoteConfig() {
  auto& s = Slot<IRemoteConfigClient, LocalRemoteConfig>();
  if (!s) s = std::make_shared<LocalRemoteConfig>();
  return *s;
}
void SetRemoteConfig(std::shared_ptr<IRemoteConfigClient> c) {
  Slot<IRemoteConfigClient, LocalRemoteConfig>() = std::move(c);
}
// Hands out shared ownership, so a holder can keep its client alive after SetMessaging has put
// another in the slot.
std::shared_ptr<IMessagingClient> MessagingPtr() {
  auto& s = Slot<IMessagingClient, LocalMessaging>();
  if (!s) s = std::make_shared<LocalMessaging>();
  return s;
}
IMessagingClient& Messaging() { return *MessagingPtr(); }
void SetMessaging(std::shared_ptr<IMessagingClient> c) { Slot<IMessagingClient, LocalMessaging>() = std::move(c); }

// ---- settings ----------------------------------------------------------------------------------

LocalCloudSettings LoadCloudSettings() {
  LocalCloudSettings s;
  std::string path = engine::PathCombine(engine::Application::persistentDataPath(), "cloud.json");
  if (!engine::FileExists(path)) return s;
  std::string text, error;
  // The parser runs only when the read succeeds, and both report through the same error text. As
  // the parser writes its output only on success, s still holds the defaults after either failure.
  if (!engine::ReadFileCapped(path, &text, engine::JsonLimits{}.maxBytes, &error) ||
      !ParseCloudSettings(text, &s, &error))
    engine::Log::Error("cloud: " + error + "; the defaults stand");
  return s;
}

// ---- dependency check --------------------------------------------------------------------------

namespace {
// A year: longer than any game runs.
constexpr double kLongestDependencyDelay = 365.0 * 24 * 3600;
}  // namespace

LocalCloudDependencies::~LocalCloudDependencies() {
  {
    // The flag changes under the lock the waiters use; otherwise a worker could test it, miss the
    // signal and sleep out its whole delay.
    std::lock_guard<std::mutex> hold(stopLock_);
    stopping_ = true;
  }
  stopSignal_.notify_all();
  // The workers use this object's lock and flag, so they must end first. A callback already
  // running is waited for, which means it must not destroy this client itself: a thread cannot
  // join itself.
  for (auto& t : workers_)
    if (t.joinable()) t.join();
}

#ifdef __EMSCRIPTEN__
namespace {
// A page has no threads: what a worker would do after a wait runs from the browser's timer.
void RunLater(double seconds, std::function<void()> job) {
  // The browser's timer carries only a plain pointer, so the job lives on the heap until the
  // callback takes it back into a unique_ptr, which frees it after the run.
  auto* held = new std::function<void()>(std::move(job));
  emscripten_async_call(
      [](void* arg) {
        std::unique_ptr<std::function<void()>> j(static_cast<std::function<void()>*>(arg));
        (*j)();
      },
      held, static_cast<int>(seconds * 1000.0));
}
}  // namespace
#endif

void LocalCloudDependencies::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
  LocalCloudSettings s = settings_;
#ifdef __EMSCRIPTEN__
  // The game keeps its clients for the whole page's life, so the timer's answer finds it there.
  RunLater(std::clamp(s.dependencySeconds, 0.0, kLongestDependencyDelay), [s, done = std::move(done)] {
    if (done) done(s.dependencyStatus);
  });
  return;
#endif
  // A delay beyond any launch (1e20 s) must still be a delay: converted to the clock's ticks
  // unbounded it would wrap round to none at all.
  const auto delay = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(std::clamp(s.dependencySeconds, 0.0, kLongestDependencyDelay)));
  workers_.emplace_back([this, delay, s, done = std::move(done)] {
    std::unique_lock<std::mutex> hold(stopLock_);
    // True means the client is going away, and the check ends unanswered. False means the delay
    // ran out, 0.2 s by default, and the answer is due.
    if (stopSignal_.wait_for(hold, delay, [this] { return stopping_; })) return;
    // Released before the callback, so that a slow one holds up neither the other waiting checks
    // nor the destructor, which needs this lock to raise the flag.
    hold.unlock();
    if (done) done(s.dependencyStatus);
  });
}

// ---- remote configuration ------------------------------------------------------------------------

namespace {
std::function<std::string()>& UrlProvider() {
  static std::function<std::string()> p;
  return p;
}

#ifndef __EMSCRIPTEN__
size_t Collect(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<std::string*>(user);
  // Returning 0 for a chunk that has bytes makes libcurl end the transfer with a write error,
  // which Fetch reports as a failure. A body of exactly 1048576 bytes still passes.
  if (body->size() + size * count > (1u << 20)) return 0;  // a configuration is small; refuse more
  body->append(data, size * count);
  return size * count;
}
#endif

std::string UtcNowText() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  // The _r form fills our own tm; plain gmtime shares one buffer between threads, and this runs on
  // a fetch worker.
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S UTC", &tm);
  return buf;
}

double WallSeconds() {
  // A steady clock, so setting the device's time neither ages nor renews a fetch. Only the
  // difference between two readings has a meaning.
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

void LocalRemoteConfig::SetUrlProvider(std::function<std::string()> provider) { UrlProvider() = std::move(provider); }

LocalRemoteConfig::LocalRemoteConfig(LocalCloudSettings s) : url_(s.remoteConfigUrl) {}

LocalRemoteConfig::~LocalRemoteConfig() {
  // Set before the wake-ups: a transfer not yet listed in inFlight_ sees the flag at the top of
  // its loop, and a listed one is woken from its poll to see it.
  stopping_ = true;
#ifndef __EMSCRIPTEN__
  {
    // Fetch takes its handle off the list under this lock before freeing it, so a handle found
    // here still exists.
    std::lock_guard<std::mutex> hold(lock_);
    for (CURLM* m : inFlight_) curl_multi_wakeup(m);
  }
#endif
  for (auto& t : workers_)
    if (t.joinable()) t.join();
}

void LocalRemoteConfig::SetDefaults(const std::vector<std::pair<std::string, std::string>>& defaults) {
  std::lock_guard<std::mutex> hold(lock_);
  // The new list replaces the old defaults whole. For a key given twice the later value wins.
  defaults_.clear();
  for (auto& [k, v] : defaults) defaults_[k] = v;
}

void LocalRemoteConfig::FetchAsync(double cacheExpirationHours, std::function<void(FetchTaskStatus)> done) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    // A negative lastFetchSeconds_ means nothing has been accepted yet, and an expiration of 0 or
    // less forces a request. With 12 hours the limit is 43200 s, so a fetch accepted 600 s ago
    // still counts. Failed fetches do not move the time.
    bool fresh = lastFetchSeconds_ >= 0 && cacheExpirationHours > 0 &&
                 WallSeconds() - lastFetchSeconds_ < cacheExpirationHours * 3600.0;
    if (fresh) {
      // Young enough: the held values answer, no request.
#ifdef __EMSCRIPTEN__
      RunLater(0, [done] {
        if (done) done(FetchTaskStatus::Completed);
      });
#else
      // Answered from another thread, not from here: lock_ is held and is not recursive, so a
      // callback that called Info() on this thread would deadlock.
      workers_.emplace_back([done] {
        if (done) done(FetchTaskStatus::Completed);
      });
#endif
      return;
    }
    info_.lastFetchStatus = LastFetchStatus::Pending;
  }
  // An address from the settings wins; the provider is asked only when there is none. If neither
  // gives one, the empty address goes on to Fetch, which reports it.
  std::string url = url_.empty() && UrlProvider() ? UrlProvider()() : url_;
#ifdef __EMSCRIPTEN__
  // The engine's web request (the browser's fetch), answered on the main thread by a later frame.
  if (!url.empty() && (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0)) {
    engine::WebLimits limits;
    limits.connectTimeoutMs = 2000;
    limits.stallTimeoutMs = 5000;
    limits.maxBodyBytes = 1u << 20;  // a configuration is small; refuse more
    engine::WebRequestOptions options;
    options.limits = limits;
    engine::WebRequest::Get(url, std::move(options))->Then([this, url, done](engine::WebRequest& r) {
      if (r.result() != engine::WebResult::Success) {
        Failed(url + " could not be fetched: " + r.error(), FetchTaskStatus::Faulted, done);
        return;
      }
      Accept(url, std::string(r.text()), done);
    });
    return;
  }
  // Only an empty address or one that is not http(s) gets this far in the web build, and Fetch
  // refuses both.
  Fetch(url, std::move(done));
#else
  static std::once_flag curlReady;
  // libcurl's global setup must be finished before handles are used on several threads, so it runs
  // once here, ahead of the first worker.
  std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  workers_.emplace_back([this, url, done = std::move(done)]() mutable { Fetch(url, std::move(done)); });
#endif
}

// Offline is ordinary on a phone: an unreachable server is a warning; a document that is not what
// it should be (`unexpected`) is an error.
void LocalRemoteConfig::Failed(const std::string& why, FetchTaskStatus task,
                               const std::function<void(FetchTaskStatus)>& done, bool unexpected) {
  if (unexpected) engine::Log::Error("RemoteConfig: " + why + "; the values held stand");
  else engine::Log::Warning("RemoteConfig: " + why + "; the values held stand");
  {
    // The lock covers just the status and is released before the callback, which may call back
    // into Info() or GetValue().
    std::lock_guard<std::mutex> hold(lock_);
    info_.lastFetchStatus = LastFetchStatus::Failure;
    info_.lastFetchFailureReason = FetchFailureReason::Error;
  }
  if (done) done(task);
}

void LocalRemoteConfig::Fetch(const std::string& url, std::function<void(FetchTaskStatus)> done) {
  // Captures by reference, which holds because it is used only within this call.
  auto fail = [&](const std::string& why, FetchTaskStatus task) { Failed(why, task, done); };
  if (url.empty()) return fail("no address to fetch the remote configuration from", FetchTaskStatus::Faulted);
  if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0)
    return fail("only http(s) addresses are fetched, not " + url, FetchTaskStatus::Faulted);
#ifndef __EMSCRIPTEN__

  std::string body;
  long status = 0;
  CURL* curl = curl_easy_init();
  CURLM* multi = curl_multi_init();
  if (!curl || !multi) {
    if (curl) curl_easy_cleanup(curl);
    if (multi) curl_multi_cleanup(multi);
    return fail("no HTTP client", FetchTaskStatus::Faulted);
  }
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // Keeps libcurl from using signals for its timeouts, which does not work with several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // Turns an HTTP status of 400 or more into a transfer error; without it the body of a 404 page
  // would go to Accept as if it were a configuration.
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 2000L);
  // Bounds the whole transfer, connecting included, at 5 s.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 5000L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  curl_multi_add_handle(multi, curl);
  {
    // Listed before the loop starts, so the destructor can wake the wait from the first poll on.
    std::lock_guard<std::mutex> hold(lock_);
    inFlight_.push_back(multi);
  }
  // Driven here so that the game going away can wake the wait and abandon the transfer at once.
  CURLcode rc = CURLE_OK;
  bool abandoned = false;
  // Starts at 1 so that at least one perform runs; libcurl then sets it to the number of transfers
  // still going, and 0 ends the loop.
  for (int running = 1; running;) {
    if (stopping_.load()) {
      abandoned = true;
      break;
    }
    curl_multi_perform(multi, &running);
    // Sleeps until there is network activity, a wake-up from the destructor, or 200 ms have
    // passed.
    if (running) curl_multi_poll(multi, nullptr, 0, 200, nullptr);
  }
  if (!abandoned) {
    int left = 0;
    // The perform call does not return the transfer's own result; that arrives as a DONE message
    // and has to be collected here.
    while (CURLMsg* m = curl_multi_info_read(multi, &left))
      if (m->msg == CURLMSG_DONE) rc = m->data.result;
  }
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Must come before the cleanup below, or the destructor could wake a handle already freed.
    std::erase(inFlight_, multi);
  }
  // Read while the easy handle still exists. It stays 0 when no server answered, and the message
  // then leaves out the HTTP part.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  // libcurl's order: detach the easy handle, free it, then free the multi handle.
  curl_multi_remove_handle(multi, curl);
  curl_easy_cleanup(curl);
  curl_multi_cleanup(multi);
  // Abandoned because the client is going away (the game is ending): nobody is left to tell.
  if (abandoned) return;
  if (rc != CURLE_OK)
    return fail(url + " could not be fetched: " + curl_easy_strerror(rc) +
                    (status ? " (HTTP " + std::to_string(status) + ")" : std::string()),
                FetchTaskStatus::Faulted);
  Accept(url, body, done);
#endif
}

void LocalRemoteConfig::Accept(const std::string& url, const std::string& body,
                               const std::function<void(FetchTaskStatus)>& done) {
  std::string error;
  std::map<std::string, std::string> values;
  // A document that is not a configuration is a failed fetch, not a completed one with no values.
  if (!ParseValues(body, url, &values, &error)) return Failed(error, FetchTaskStatus::Faulted, done, true);
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Parsed into a local map first, so the lock is held only for the swap-in and readers never
    // meet half a document. The active values stay as they are until ActivateFetched.
    fetched_ = std::move(values);
    haveFetched_ = true;
    info_.lastFetchStatus = LastFetchStatus::Success;
    info_.fetchTime = UtcNowText();
    lastFetchSeconds_ = WallSeconds();
  }
  if (done) done(FetchTaskStatus::Completed);
}

ConfigInfo LocalRemoteConfig::Info() {
  std::lock_guard<std::mutex> hold(lock_);
  return info_;
}

bool LocalRemoteConfig::ActivateFetched() {
  std::lock_guard<std::mutex> hold(lock_);
  if (!haveFetched_) return false;
  // Replaces the active set whole: a key the new document no longer has goes back to its default.
  // Clearing the flag makes a second call return false until another fetch is accepted.
  active_ = fetched_;
  haveFetched_ = false;
  return true;
}

ConfigValue LocalRemoteConfig::GetValue(const std::string& name) {
  std::lock_guard<std::mutex> hold(lock_);
  // A fetched value wins over the default even when its text is empty. A name in neither map comes
  // back empty with present false.
  if (auto it = active_.find(name); it != active_.end()) return {it->second, true};
  if (auto it = defaults_.find(name); it != defaults_.end()) return {it->second, true};
  return {};
}

std::vector<std::string> LocalRemoteConfig::Keys() {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<std::string> keys;
  for (auto& [k, v] : active_) keys.push_back(k);
  // Keys in both maps are listed once, from the active set.
  for (auto& [k, v] : defaults_)
    if (!active_.count(k)) keys.push_back(k);
  std::sort(keys.begin(), keys.end());
  return keys;
}

int64_t ConfigValue::LongValue(bool* ok) const {
  char* end = nullptr;
  // strtoll sets errno on overflow but never clears it. A value left by an earlier call would send
  // a good number down the double path, which is exact only up to 2^53.
  errno = 0;
  long long v = std::strtoll(text.c_str(), &end, 10);
  bool good = !text.empty() && end && *end == 0 && errno == 0;
  if (!good) {
    // "2.0" reads as 2, as a number held as a double does.
    double d = DoubleValue(&good);
    // The fraction is cut off, so "2.7" gives 2, and "1e3" gives 1000. For "12abc" both readings
    // stop at the letter, and the result is 0 with ok false.
    v = good ? static_cast<long long>(d) : 0;
  }
  if (ok) *ok = good;
  return good ? v : 0;
}

double ConfigValue::DoubleValue(bool* ok) const {
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // The whole text must be used up, so "1.5x" is refused. Empty text needs its own test, because
  // there the end pointer already stands on the terminator.
  bool good = !text.empty() && end && *end == 0;
  if (ok) *ok = good;
  return good ? v : 0.0;
}

bool ConfigValue::BooleanValue(bool* ok) const {
  std::string t = text;
  // The unsigned char matters: tolower is undefined for the negative values a plain char can hold.
  std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  bool yes = t == "true" || t == "1" || t == "yes" || t == "on";
  bool no = t == "false" || t == "0" || t == "no" || t == "off" || t.empty();
  // Empty text and unknown words such as "maybe" both read as false with ok false; "OFF" reads as
  // false with ok true.
  if (ok) *ok = yes || (no && !t.empty());
  return yes;
}

// ---- push messaging ----------------------------------------------------------------------------

class MessagingRunner : public engine::Behaviour {
 public:
  unsigned UpdatePhases() const override { return kUsesUpdate; }
  void Update() override {
    // The client is looked up anew each frame, so a replacement is picked up at once; one that is
    // not a LocalMessaging is simply not ticked.
    if (auto* local = dynamic_cast<LocalMessaging*>(&Messaging())) local->Tick(engine::Time::deltaTime());
  }
};
TILTRUN_COMPONENT(MessagingRunner);

std::string LocalMessaging::Token() {
  std::string path = engine::PathCombine(engine::Application::persistentDataPath(), "push_token");
  std::string token;
  // The length is the only check on a stored token; with any other length a new one is made and
  // written over it.
  if (engine::ReadFile(path, &token) && token.size() == 32) return token;
  std::random_device rd;
  static const char* hex = "0123456789abcdef";
  token.clear();
  for (int i = 0; i < 32; ++i) token += hex[rd() % 16];
  std::string error;
  if (!engine::WriteFileAtomic(path, token, &error)) engine::Log::Error("push: the token is not kept: " + error);
  return token;
}

void LocalMessaging::SetTokenRegistrationOnInitEnabled(bool on) {
  registerOnInit_ = on;
  // The runner is made once, even when registration is switched off, because it also drives the
  // polling for messages. Later calls change only the flag.
  if (runner_) return;
  engine::GameObject* go = engine::GameObject::Create("MessagingRunner");
  go->AddComponent<MessagingRunner>();
  engine::Object::DontDestroyOnLoad(go);
  runner_ = go;
}

void LocalMessaging::SubscribeAsync(const std::string& topic) {
  std::string path = engine::PathCombine(engine::Application::persistentDataPath(), "push_topics");
  std::string text;
  engine::ReadFile(path, &text);
  // Newlines on both sides make the search match whole lines: "news" is not found in "newsletter"
  // or "sports_news". The one put in front of the text lets the first line match too.
  if (("\n" + text).find("\n" + topic + "\n") != std::string::npos) return;
  text += topic + "\n";
  std::string error;
  if (!engine::WriteFileAtomic(path, text, &error)) engine::Log::Error("push: the topic is not kept: " + error);
}

// What the reader thread hands to the main thread, and what it remembers between looks.
struct LocalMessaging::Spool {
  std::mutex lock;
  std::vector<PushMessage> ready;  // read, moved to delivered/, not yet raised
  // True from the moment Poll posts a look until that look has handed over what it found.
  std::atomic<bool> busy{false};
};

LocalMessaging::LocalMessaging()
    : spool_(std::make_shared<Spool>()), reader_(std::make_unique<engine::WorkerQueue>()) {}

// Ends the reader before the other members are destroyed.
LocalMessaging::~LocalMessaging() { reader_.reset(); }

void LocalMessaging::Tick(double seconds) {
  if (registerOnInit_ && !tokenSent_) {
    // Set before raising, so a handler that leads back into Tick does not get the token twice.
    tokenSent_ = true;
    tokenReceived.Raise("local", Token());
  }
  // Runs before the poll, so messages a look finds are raised on a later tick.
  Deliver();
  sincePoll_ += seconds;
  // sincePoll_ starts at 1e9, which makes the first tick poll at once. After that, at 60 ticks a
  // second, it polls about every 15th tick.
  if (sincePoll_ < 0.25) return;
  sincePoll_ = 0;
  Poll();
}

void LocalMessaging::Deliver() {
  std::vector<PushMessage> ready;
  {
    std::lock_guard<std::mutex> hold(spool_->lock);
    // Swapped out under the lock and raised without it, so handlers can take their time while the
    // reader adds more.
    ready.swap(spool_->ready);
  }
  for (const PushMessage& m : ready) messageReceived.Raise(m.from, m);
}

namespace {

double AgeSeconds(const fs::path& f) {
  std::error_code ec;
  const auto written = fs::last_write_time(f, ec);
  // A file whose time cannot be read counts as very old, so it is judged now and not waited for.
  if (ec) return 1e9;
  // File times have their own clock, whose epoch may differ from the system clock's, so now must
  // come from the same one.
  return std::chrono::duration<double>(fs::file_time_type::clock::now() - written).count();
}

// One look into the spool folder, on the reader thread.
void ReadSpool(const fs::path& spool, std::vector<PushMessage>& out) {
  std::error_code ec;
  // Looks at the entry itself, so a link standing in for the folder is refused, as is a missing
  // folder.
  const fs::file_status folder = fs::symlink_status(spool, ec);
  if (ec || !fs::is_directory(folder)) return;
  // Names are gathered before anything is moved, since changing a folder during its listing can
  // make entries show up or not.
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(spool, ec)) {
    const std::string name = e.path().filename().string();
    // Hidden files are messages still being written under a temporary name.
    if (name.empty() || name[0] == '.' || e.path().extension() != ".json") continue;
    const fs::file_status st = e.symlink_status(ec);
    if (fs::is_directory(st)) continue;
    files.push_back(e.path());
  }
  // Messages are handled in the order of their names, compared as text: "10.json" comes before
  // "2.json".
  std::sort(files.begin(), files.end());
  for (const fs::path& f : files) {
    const std::string name = f.filename().string();
    std::string text, error;
    PushMessage m;
    // Never through a link (it may lead out of the data folder) and never more than a message
    // can be: refused unread.
    const bool read = engine::ReadFileCapped(f.string(), &text, LocalMessaging::kMaxMessageBytes, &error, true);
    bool ok = read && LocalMessaging::ParseMessage(text, &m, &error);
    // Only a file that was read but did not parse gets this grace. With a look every 0.25 s it is
    // tried about eight times in its 2 s; an unreadable one is rejected at once.
    if (!ok && read && AgeSeconds(f) < LocalMessaging::kWritingSeconds) {
      // Perhaps still being written: looked at again until it is old enough to be judged.
      continue;
    }
    fs::path to = spool / (ok ? "delivered" : "rejected");
    fs::create_directories(to, ec);
    // A file of the same name already in the target folder is replaced. A failure to create that
    // folder shows up here as well, as the rename then fails.
    fs::rename(f, to / f.filename(), ec);
    if (ec) {
      // Never read a message twice: one that cannot be moved aside is removed.
      engine::Log::Error("push: " + name + " cannot be moved aside: " + ec.message());
      // Comes after the log line because it overwrites ec. A message that parsed is still handed
      // on below.
      fs::remove(f, ec);
    }
    if (!ok) {
      engine::Log::Error("push: " + name + " is not a message (" + error + "); moved to push/rejected");
      continue;
    }
    out.push_back(std::move(m));
  }
}

}  // namespace

void LocalMessaging::Poll() {
  // Two looks at once could pick up the same file before either had moved it.
  if (spool_->busy.exchange(true)) return;  // the last look is not done yet
  fs::path spool = fs::path(engine::Application::persistentDataPath()) / "push";
  // The job holds its own share of the Spool and does not use this object; the path is worked out
  // here, on the calling thread.
  reader_->Post([state = spool_, spool = std::move(spool)] {
    std::vector<PushMessage> found;
    ReadSpool(spool, found);
    {
      std::lock_guard<std::mutex> hold(state->lock);
      for (PushMessage& m : found) state->ready.push_back(std::move(m));
    }
    // Cleared last, when the files are moved and the messages are in the list.
    state->busy.store(false);
  });
}

}  // namespace sdk
