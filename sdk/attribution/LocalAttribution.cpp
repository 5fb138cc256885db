/*
 * Stands in for an attribution SDK: it notes the calls made to it, writes sent events to a record
 * file and hands fixed conversion data to a receiver in the scene. StartSdk and the receiver's
 * Start both try the delivery, so either may come first.
 */
#include <nlohmann/json.hpp>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "sdk/LineFile.h"
#include "sdk/attribution/AttributionSdk.h"

namespace sdk {

TILTRUN_COMPONENT(AttributionCallbackReceiver);

namespace {
std::shared_ptr<IAttributionSdk>& Current() {
  static std::shared_ptr<IAttributionSdk> s;
  return s;
}
}  // namespace

IAttributionSdk& Attribution() {
  if (!Current()) Current() = std::make_shared<LocalAttribution>();
  return *Current();
}
void SetAttribution(std::shared_ptr<IAttributionSdk> sdk) { Current() = std::move(sdk); }

void LocalAttribution::StartSdk(const std::string&, const std::string& callbackObjectName) {
  calls.push_back("StartSdk " + callbackObjectName);
  callbackObject_ = callbackObjectName;
  pending_ = true;
  // Succeeds at once if the receiver already exists; otherwise pending_ stays set and the
  // receiver's own Start tries again.
  DeliverPending();
}

void LocalAttribution::DeliverPending() {
  if (!pending_) return;
  // An installation with no campaign behind it: organic, reported to the receiver.
  if (engine::GameObject* go = engine::GameObject::Find(callbackObject_))
    if (auto* receiver = go->GetComponent<AttributionCallbackReceiver>()) {
      // Cleared before the call, so a further DeliverPending, even from inside the callback, does
      // not report the same start twice. If the object or its receiver is not found, the flag
      // stays set.
      pending_ = false;
      receiver->onConversionDataSuccess(R"({"status":"Organic","is_first_launch":true})");
    }
}

void AttributionCallbackReceiver::Start() {
  // With another kind of SDK set, the cast gives null and nothing is delivered from here.
  if (auto* local = dynamic_cast<LocalAttribution*>(&Attribution())) local->DeliverPending();
}

void LocalAttribution::SendEvent(const std::string& eventName, const AttributionValues& values) {
  calls.push_back("SendEvent " + eventName);
  nlohmann::ordered_json v = nlohmann::ordered_json::object();
  // A key that appears twice in values keeps its last text.
  for (const auto& [k, text] : values) v[k] = text;
  nlohmann::ordered_json j = {{"t", engine::Time::timeAsDouble()}, {"event", eventName}, {"values", v}};
  // One report a launch: a megabyte is many thousand launches; the newest are kept.
  AppendRecord("attribution", "attribution.jsonl", j.dump(), std::uint64_t{1} << 20);
}

void AttributionCallbackReceiver::onConversionDataSuccess(const std::string& conversionData) {
  ++conversions;
  engine::Log::Info("InstallTracker conversion data: " + conversionData);
}

void AttributionCallbackReceiver::onConversionDataFail(const std::string& error) {
  engine::Log::Warning("InstallTracker conversion data failed: " + error);
}

}  // namespace sdk
