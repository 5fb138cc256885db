#pragma once
// The install attribution SDK as the services kit sees it. `sdk::Attribution()` is the process's
// SDK: by default the local one, which appends every event it is sent to "attribution.jsonl" in
// the data folder, one JSON object a line: {"t": seconds, "event": NAME, "values": {...}}.
// Its event names and value keys start with "tr_".
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"

namespace sdk {

constexpr const char* kAttributionPrefix = "tr";

using AttributionValues = std::vector<std::pair<std::string, std::string>>;

class IAttributionSdk {
 public:
  virtual ~IAttributionSdk() = default;
  virtual void SetDevKey(const std::string& devKey) = 0;
  // Starts on Android; the SDK's callbacks go to the receiver on the object of that name.
  virtual void StartSdk(const std::string& devKey, const std::string& callbackObjectName) = 0;
  virtual void SetAppId(const std::string& appId) = 0;
  virtual void GetConversionData() = 0;
  virtual void TrackAppLaunch() = 0;
  virtual void SendEvent(const std::string& eventName, const AttributionValues& values) = 0;
};

class LocalAttribution : public IAttributionSdk {
 public:
  std::vector<std::string> calls;  // what the kit asked, in order ("SetDevKey", "StartSdk", ...)
  void SetDevKey(const std::string&) override { calls.push_back("SetDevKey"); }
  void StartSdk(const std::string& devKey, const std::string& callbackObjectName) override;
  void SetAppId(const std::string&) override { calls.push_back("SetAppId"); }
  void GetConversionData() override { calls.push_back("GetConversionData"); }
  void TrackAppLaunch() override { calls.push_back("TrackAppLaunch"); }
  void SendEvent(const std::string& eventName, const AttributionValues& values) override;
  // The conversion data waits for its receiver when the receiver is not there yet.
  void DeliverPending();

 private:
  std::string callbackObject_;
  bool pending_ = false;
};

// The SDK's callback receiver, put on the callback object: it hears conversion data and
// attribution results, and only logs them.
class AttributionCallbackReceiver : public engine::Behaviour {
 public:
  unsigned UpdatePhases() const override { return 0; }
  void Start() override;
  void onConversionDataSuccess(const std::string& conversionData);
  void onConversionDataFail(const std::string& error);
  int conversions = 0;
};

IAttributionSdk& Attribution();
void SetAttribution(std::shared_ptr<IAttributionSdk> sdk);

}  // namespace sdk
