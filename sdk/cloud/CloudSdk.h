#pragma once
// The cloud SDK as the services kit sees it: the dependency check, the remote configuration
// client and the push messaging client.
//
// Each is process-wide (`sdk::Cloud()`, `sdk::RemoteConfig()`, `sdk::Messaging()`), by default
// the local implementation; tests swap in their own.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sdk/Event.h"

namespace sdk {

// ---- dependency check ---------------------------------------------------------------------------

// As the SDK numbers them; only Available lets the cloud services start.
enum class DependencyStatus {
  Available = 0,
  UnavailableDisabled = 1,
  UnavailableInvalid = 2,
  UnavilableMissing = 3,
  UnavailablePermission = 4,
  UnavailableUpdaterequired = 5,
  UnavailableUpdating = 6,
  UnavailableOther = 7
};
const char* DependencyStatusName(DependencyStatus s);

class ICloudDependencies {
 public:
  virtual ~ICloudDependencies() = default;
  // Answers once, on a worker thread.
  virtual void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) = 0;
};

// ---- remote configuration ---------------------------------------------------------------------

enum class FetchTaskStatus { Completed, Faulted, Cancelled };
enum class LastFetchStatus { Success = 0, Failure = 1, Pending = 2 };
enum class FetchFailureReason { Invalid = 0, Throttled = 1, Error = 2 };

struct ConfigInfo {
  LastFetchStatus lastFetchStatus = LastFetchStatus::Pending;
  FetchFailureReason lastFetchFailureReason = FetchFailureReason::Invalid;
  std::string throttledEndTime;  // text form, when throttled
  std::string fetchTime;         // text form of the last successful fetch's time
};

// One value as the client holds it: its text, read as the kind asked for. A value that does not
// read as that kind gives the kind's zero and `ok` false.
struct ConfigValue {
  std::string text;
  bool present = false;
  int64_t LongValue(bool* ok = nullptr) const;
  double DoubleValue(bool* ok = nullptr) const;
  const std::string& StringValue() const { return text; }
  bool BooleanValue(bool* ok = nullptr) const;
};

class IRemoteConfigClient {
 public:
  virtual ~IRemoteConfigClient() = default;
  virtual void SetDeveloperMode(bool on) = 0;
  // Values held before any fetch is activated (and for keys a fetch does not bring).
  virtual void SetDefaults(const std::vector<std::pair<std::string, std::string>>& defaults) = 0;
  // Fetches unless the last fetch is younger than `cacheExpirationHours`; `done` runs on a
  // worker thread when the task ends.
  virtual void FetchAsync(double cacheExpirationHours, std::function<void(FetchTaskStatus)> done) = 0;
  virtual ConfigInfo Info() = 0;
  // Makes the fetched values the active ones; false when there was nothing new.
  virtual bool ActivateFetched() = 0;
  virtual ConfigValue GetValue(const std::string& name) = 0;
  virtual std::vector<std::string> Keys() = 0;
};

// ---- push messaging -----------------------------------------------------------------------------

struct PushNotification {
  std::string title, body;
};

struct PushMessage {
  std::optional<PushNotification> notification;
  std::string from;
  std::optional<std::string> link;
  std::vector<std::pair<std::string, std::string>> data;
};

class IMessagingClient {
 public:
  virtual ~IMessagingClient() = default;
  virtual void SetTokenRegistrationOnInitEnabled(bool on) = 0;
  virtual void SubscribeAsync(const std::string& topic) = 0;
  Event<const std::string& /*sender*/, const std::string& /*token*/> tokenReceived;
  Event<const std::string& /*sender*/, const PushMessage&> messageReceived;
};

ICloudDependencies& Cloud();
void SetCloud(std::shared_ptr<ICloudDependencies> c);
IRemoteConfigClient& RemoteConfig();
void SetRemoteConfig(std::shared_ptr<IRemoteConfigClient> c);
IMessagingClient& Messaging();
std::shared_ptr<IMessagingClient> MessagingPtr();
void SetMessaging(std::shared_ptr<IMessagingClient> c);

}  // namespace sdk
