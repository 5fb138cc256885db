/*
 * Fetches the remote configuration and reads typed values from it. SetEnable(true) starts a fetch,
 * whose callback reduces the task's status to one flag and queues FetchComplete through
 * DoOnMainThread. FetchComplete activates the fetched values when the client reports success, then
 * tells onRemoteConfigFetchComplete. The getters ask the SDK client on each call and keep no copy,
 * so a later activation needs no refresh here.
 */
#include "game/services/cloud/RemoteConfigService.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "game/services/core/Bootstrap.h"
#include "game/services/core/Development.h"
#include "game/services/core/DoOnMainThread.h"
#include "sdk/cloud/CloudSdk.h"

TILTRUN_COMPONENT(RemoteConfigService);

void RemoteConfigService::SetEnable(bool value) {
  m_enable = value;
  if (!value) return;
  sdk::RemoteConfig().SetDeveloperMode(true);
  // This call only starts the fetch; the new values are activated later, in FetchComplete.
  FetchRemoteDataData(false);
  Development::Log("RemoteConfig configured and ready!");
}

void RemoteConfigService::FetchRemoteDataData(bool) {
  Development::Log("RemoteConfig Fetching data...");
  // The callback captures nothing from this object, so the service may be destroyed while the
  // fetch is running.
  sdk::RemoteConfig().FetchAsync(remoteConfigFetchTimeExpire, [](sdk::FetchTaskStatus task) {
    // On the worker thread that ended the task: decide, log, hand the rest to the main thread.
    bool error = true;
    // The flag starts as true, so a status has to be neither Cancelled nor Faulted to count as a
    // completed task.
    if (task == sdk::FetchTaskStatus::Cancelled) engine::Log::Info("RemoteConfig Fetch canceled.");
    else if (task == sdk::FetchTaskStatus::Faulted) engine::Log::Info("RemoteConfig Fetch encountered an error.");
    else error = false;
    // The queue is the class's: queued without a look into the container, which this thread must
    // not read while the main thread may be tearing it down.
    DoOnMainThread::QueueOnMainThread([error] { FetchComplete(error); });
  });
}

// Static, so the queued task needs no live service when it runs.
void RemoteConfigService::FetchComplete(bool error) {
  if (error) {
    Development::Log("LocalCloud RemoteConfig: the remote configuration fetch failed");
    // The listener may be unset, and calling an empty std::function throws.
    if (onRemoteConfigFetchComplete) onRemoteConfigFetchComplete(false);
    return;
  }
  Development::Log("LocalCloud RemoteConfig: the remote configuration fetch completed successfully");
  sdk::IRemoteConfigClient& client = sdk::RemoteConfig();
  sdk::ConfigInfo info = client.Info();
  // A completed task and a successful fetch are separate facts: the client's own status is read
  // here, and only Success activates data. The listener is told true after all three cases, since
  // it reports on the task.
  switch (info.lastFetchStatus) {
    case sdk::LastFetchStatus::Pending:
      Development::Log("RemoteConfig Latest Fetch call still pending.");
      break;
    case sdk::LastFetchStatus::Failure:
      // Other failure reasons pass without a log line.
      if (info.lastFetchFailureReason == sdk::FetchFailureReason::Throttled)
        Development::Log("RemoteConfig Fetch throttled until " + info.throttledEndTime);
      else if (info.lastFetchFailureReason == sdk::FetchFailureReason::Error)
        Development::Log("RemoteConfig Fetch failed for unknown reason");
      break;
    case sdk::LastFetchStatus::Success:
      client.ActivateFetched();
      Development::Log("RemoteConfig Remote data loaded and ready (last fetch time " + info.fetchTime + ").");
      break;
  }
  if (onRemoteConfigFetchComplete) onRemoteConfigFetchComplete(true);
}

namespace {
// A held value that does not read as the kind asked for is reported; the kind's zero answers.
void ReportWrongKind(const std::string& name, const sdk::ConfigValue& v, bool ok, const char* kind) {
  // A key with no held value is not reported, so a missing setting quietly reads as zero, while a
  // held text such as "abc" asked for as a number is logged.
  if (!ok && v.present) engine::Log::Error("RemoteConfig: the value of " + name + " (" + v.text + ") is not " + kind);
}
}  // namespace

int32_t RemoteConfigService::GetIntValueRemoteConfig(const std::string& name) {
  sdk::ConfigValue v = sdk::RemoteConfig().GetValue(name);
  bool ok = true;
  int64_t n = v.LongValue(&ok);
  ReportWrongKind(name, v, ok, "a whole number");
  // Narrowed from 64 bits: a value beyond the 32-bit range keeps its low 32 bits, so 4294967297
  // gives 1.
  return static_cast<int32_t>(n);
}

float RemoteConfigService::GetFloatValueRemoteConfig(const std::string& name) {
  sdk::ConfigValue v = sdk::RemoteConfig().GetValue(name);
  bool ok = true;
  double d = v.DoubleValue(&ok);
  ReportWrongKind(name, v, ok, "a number");
  return static_cast<float>(d);
}

std::string RemoteConfigService::GetStringValueRemoteConfig(const std::string& name) {
  // Needs no ReportWrongKind, because the value is asked for as text and no conversion result is
  // checked.
  return sdk::RemoteConfig().GetValue(name).StringValue();
}

bool RemoteConfigService::GetBoolValueRemoteConfig(const std::string& name) {
  sdk::ConfigValue v = sdk::RemoteConfig().GetValue(name);
  bool ok = true;
  bool b = v.BooleanValue(&ok);
  ReportWrongKind(name, v, ok, "true or false");
  return b;
}

void RemoteConfigService::DisplayAllKeys() {
  Development::Log("RemoteConfig Current Keys:");
  for (const std::string& k : sdk::RemoteConfig().Keys()) Development::Log("LocalCloud RemoteConfig key: " + k);
}
