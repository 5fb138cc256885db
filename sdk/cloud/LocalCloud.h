#pragma once
// The cloud SDK on this machine.
//   Dependency check: answers on a worker thread after `dependencySeconds` with `dependencyStatus`
//     (from the browser's timer in the web build).
//   Remote configuration: fetches a JSON object from a URL over HTTP on a worker thread (with
//     the engine's web request, on the main thread, in the web build); each
//     member (a number, a text or true/false) is one value. Unreachable, failing or not JSON:
//     the fetch fails with a reason in the log and the values held stand.
//   Push messaging: a registration token made once and kept in <data>/push_token; messages are
//     JSON files dropped into <data>/push/, looked for every quarter second of game time while the
//     game runs and read on a worker thread, then moved to push/delivered/ (or push/rejected/ when
//     they are not messages, never read again) and raised on the main thread. A writer should
//     write under a hidden name (".name.json", never read) and rename into place; a file that does
//     not parse yet is left for a moment in case it is still being written. Files over 256 KiB,
//     symbolic links and anything but regular files are rejected unread. Topic subscriptions are
//     kept in <data>/push_topics.
// Settings come from "cloud.json" in the data folder when it is there:
//   {"dependencyDelay": 0.2, "dependencyStatus": 0, "remoteConfigUrl": "http://..."}
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "engine/core/Object.h"
#include "engine/net/WorkerQueue.h"
#include "sdk/cloud/CloudSdk.h"

namespace sdk {

struct LocalCloudSettings {
  double dependencySeconds = 0.2;
  DependencyStatus dependencyStatus = DependencyStatus::Available;
  std::string remoteConfigUrl;  // empty: the URL provider's
};
bool ParseCloudSettings(const std::string& text, LocalCloudSettings* out, std::string* error);
// The settings of <data>/cloud.json, or the defaults (a file that does not parse is reported).
LocalCloudSettings LoadCloudSettings();

class LocalCloudDependencies : public ICloudDependencies {
 public:
  explicit LocalCloudDependencies(LocalCloudSettings s = LoadCloudSettings()) : settings_(s) {}
  ~LocalCloudDependencies() override;
  void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) override;

 private:
  LocalCloudSettings settings_;
  std::vector<std::thread> workers_;
  // Going away: a check still waiting gives up at once, unanswered.
  std::mutex stopLock_;
  std::condition_variable stopSignal_;
  bool stopping_ = false;
};

class LocalRemoteConfig : public IRemoteConfigClient {
 public:
  explicit LocalRemoteConfig(LocalCloudSettings s = LoadCloudSettings());
  ~LocalRemoteConfig() override;

  // Where the document is when no URL is set: asked on the main thread at each fetch.
  static void SetUrlProvider(std::function<std::string()> provider);

  void SetDeveloperMode(bool on) override { developerMode_ = on; }
  void SetDefaults(const std::vector<std::pair<std::string, std::string>>& defaults) override;
  void FetchAsync(double cacheExpirationHours, std::function<void(FetchTaskStatus)> done) override;
  ConfigInfo Info() override;
  bool ActivateFetched() override;
  ConfigValue GetValue(const std::string& name) override;
  std::vector<std::string> Keys() override;
  std::string url() const { return url_; }
  // Reads a served configuration: each member that is a number, a text or true/false is one value
  // (others are logged and left out). False with a reason when it is no JSON object.
  static bool ParseValues(const std::string& body, const std::string& url, std::map<std::string, std::string>* values,
                          std::string* error);

 private:
  void Fetch(const std::string& url, std::function<void(FetchTaskStatus)> done);
  // Takes a fetched document's values, or says why it is refused.
  void Accept(const std::string& url, const std::string& body, const std::function<void(FetchTaskStatus)>& done);
  void Failed(const std::string& why, FetchTaskStatus task, const std::function<void(FetchTaskStatus)>& done,
              bool unexpected = false);
  std::mutex lock_;
  std::map<std::string, std::string> defaults_, active_, fetched_;
  bool haveFetched_ = false;
  ConfigInfo info_;
  double lastFetchSeconds_ = -1;
  bool developerMode_ = false;
  std::string url_;
  std::vector<std::thread> workers_;
  std::atomic<bool> stopping_{false};  // a transfer in flight is abandoned
  std::vector<void*> inFlight_;        // the transfers' multi handles, to wake them
};

class LocalMessaging : public IMessagingClient {
 public:
  LocalMessaging();
  ~LocalMessaging() override;
  void SetTokenRegistrationOnInitEnabled(bool on) override;
  void SubscribeAsync(const std::string& topic) override;
  // Delivers the token (once) and the spool's messages; the runner calls it every frame.
  void Tick(double seconds);
  // Reads one message file's JSON; false with a reason.
  static bool ParseMessage(const std::string& text, PushMessage* out, std::string* error);
  static constexpr std::uint64_t kMaxMessageBytes = 256 * 1024;
  // How long a file that does not parse may still be a message being written (wall seconds).
  static constexpr double kWritingSeconds = 2.0;
  // The token of this installation: made once, kept in the data folder.
  static std::string Token();

 private:
  struct Spool;
  void Poll();
  void Deliver();
  bool registerOnInit_ = false, tokenSent_ = false;
  double sincePoll_ = 1e9;
  engine::ObjRef<engine::Object> runner_;
  std::shared_ptr<Spool> spool_;
  std::unique_ptr<engine::WorkerQueue> reader_;  // last: joined before the rest goes
};

}  // namespace sdk
