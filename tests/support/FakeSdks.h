/*
 * Calls into the ads, analytics, messaging and attribution fakes become strings or flags in public
 * fields, while queries are answered from values a test sets beforehand. FakeSdks makes one of
 * each and hands them to the process-wide sdk setters, then keeps its own pointers so the test can
 * read what was recorded. FakeCloud is the one fake that leaves the calling thread. Nothing here
 * takes a lock, so a test joins its workers before reading what a callback wrote.
 */
#pragma once
// Stand-ins for the outside SDKs that record what the services kit asks of them, so tests can
// check calls, their order and what the kit does with each notification.
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "sdk/ads/AdMediation.h"
#include "sdk/analytics/AnalyticsBackend.h"
#include "sdk/attribution/AttributionSdk.h"
#include "sdk/cloud/CloudSdk.h"

namespace testsupport {

class FakeAds : public sdk::IAdMediation {
 public:
  std::vector<std::string> calls;
  bool available = false;
  bool interstitialReady = false;
  bool initThrows = false;  // an SDK that fails by throwing when it starts

  void SetConsent(bool given) override { calls.push_back(std::string("SetConsent ") + (given ? "true" : "false")); }
  void SetAdaptersDebug(bool on) override {
    calls.push_back(std::string("SetAdaptersDebug ") + (on ? "true" : "false"));
  }
  // The unit names follow the key in the order given, parted by spaces; with no units the entry is
  // just "Init " and the key.
  void Init(const std::string& appKey, const std::vector<sdk::AdUnit>& units) override {
    std::string c = "Init " + appKey;
    for (auto u : units) c += std::string(" ") + sdk::AdUnitName(u);
    calls.push_back(c);
    // Thrown after the entry is stored, so a test can still see that the start was tried.
    if (initThrows) throw std::runtime_error("the adapters did not load");
  }
  void ValidateIntegration() override { calls.push_back("ValidateIntegration"); }
  void OnApplicationPause(bool paused) override {
    calls.push_back(std::string("Pause ") + (paused ? "true" : "false"));
  }
  // Recorded under a shorter name than the method's and without the argument.
  void ShouldTrackNetworkState(bool) override { calls.push_back("TrackNetwork"); }
  // Queries leave no entry, so polling does not disturb the recorded order.
  bool IsRewardedVideoAvailable() override { return available; }
  void ShowRewardedVideo() override { calls.push_back("ShowRewardedVideo"); }
  void ShowRewardedVideo(const std::string& p) override { calls.push_back("ShowRewardedVideo " + p); }
  // "Known" is the one placement with details; other names, the empty one included, take the
  // not-found path.
  std::optional<sdk::AdPlacementInfo> GetPlacementInfo(const std::string& p) override {
    if (p != "Known") return std::nullopt;
    return sdk::AdPlacementInfo{"Known", "Coins", 5};
  }
  void LoadInterstitial() override { calls.push_back("LoadInterstitial"); }
  bool IsInterstitialReady() override { return interstitialReady; }
  void ShowInterstitial() override { calls.push_back("ShowInterstitial"); }
  void ShowInterstitial(const std::string& p) override { calls.push_back("ShowInterstitial " + p); }
  // The size is dropped and the position is written as its enum number, so reordering that enum
  // changes the expected strings.
  void LoadBanner(sdk::AdBannerSize, sdk::AdBannerPosition p) override {
    calls.push_back("LoadBanner " + std::to_string(static_cast<int>(p)));
  }
  void HideBanner() override { calls.push_back("HideBanner"); }
  void DisplayBanner() override { calls.push_back("DisplayBanner"); }
};

// Events as "name k=v k=v" (values: i:, d:, s: for the three kinds) and user properties.
class FakeAnalytics : public sdk::IAnalyticsBackend {
 public:
  std::vector<std::string> events;
  std::vector<std::string> properties;
  bool collecting = false;

  // Only sets the flag: events are recorded even while it is false.
  void SetAnalyticsCollectionEnabled(bool on) override { collecting = on; }
  void LogEvent(const std::string& name) override { events.push_back(name); }
  // Event "end" with an int64 n of 3 and a double t of 0.5 becomes "end n=i:3 t=d:0.500000", since
  // to_string prints six decimals.
  void LogEvent(const std::string& name, const std::vector<sdk::AnalyticsParameter>& ps) override {
    std::string e = name;
    for (const auto& p : ps) {
      e += " " + p.name + "=";
      if (auto* i = std::get_if<int64_t>(&p.value)) e += "i:" + std::to_string(*i);
      else if (auto* d = std::get_if<double>(&p.value)) e += "d:" + std::to_string(*d);
      else e += "s:" + std::get<std::string>(p.value);
    }
    events.push_back(e);
  }
  void SetUserProperty(const std::string& name, const std::string& value) override {
    properties.push_back(name + "=" + value);
  }
  // Matches by prefix: "end" also finds "ending", while "end " finds only events of that exact
  // name with parameters.
  std::vector<std::string> Named(const std::string& prefix) const {
    std::vector<std::string> out;
    for (auto& e : events)
      if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
  }
};

// Answers the dependency check on a worker thread as soon as it is asked.
class FakeCloud : public sdk::ICloudDependencies {
 public:
  explicit FakeCloud(sdk::DependencyStatus s = sdk::DependencyStatus::Available) : status(s) {}
  // Destroying a joinable std::thread ends the process, and the workers read status through this,
  // so they must finish before the fields go.
  ~FakeCloud() override {
    for (auto& t : workers)
      if (t.joinable()) t.join();
  }
  void CheckAndFixDependenciesAsync(std::function<void(sdk::DependencyStatus)> done) override {
    ++checks;
    // The callback is copied into the worker and may run before this method returns. Status is
    // read there, so change it before a check or after Join.
    workers.emplace_back([this, done] { done(status); });
  }
  // Joined threads stop being joinable, so calling this again, or the destructor later, skips
  // them.
  void Join() {
    for (auto& t : workers)
      if (t.joinable()) t.join();
  }
  sdk::DependencyStatus status;
  int checks = 0;
  std::vector<std::thread> workers;
};

class FakeMessaging : public sdk::IMessagingClient {
 public:
  void SetTokenRegistrationOnInitEnabled(bool on) override { registerOnInit = on; }
  void SubscribeAsync(const std::string& topic) override { topics.push_back(topic); }
  bool registerOnInit = false;
  std::vector<std::string> topics;
};

class FakeAttribution : public sdk::IAttributionSdk {
 public:
  std::vector<std::string> calls;
  void SetDevKey(const std::string& k) override { calls.push_back("SetDevKey " + k); }
  void StartSdk(const std::string& k, const std::string& o) override { calls.push_back("StartSdk " + k + " " + o); }
  void SetAppId(const std::string& a) override { calls.push_back("SetAppId " + a); }
  void GetConversionData() override { calls.push_back("GetConversionData"); }
  void TrackAppLaunch() override { calls.push_back("TrackAppLaunch"); }
  void SendEvent(const std::string& name, const sdk::AttributionValues& values) override {
    std::string c = "SendEvent " + name;
    for (auto& [k, v] : values) c += " " + k + "=" + v;
    calls.push_back(c);
  }
};

// Installs recording SDKs for every outside service; the destructor puts the local ones back.
struct FakeSdks {
  std::shared_ptr<FakeAds> ads = std::make_shared<FakeAds>();
  std::shared_ptr<FakeAnalytics> analytics = std::make_shared<FakeAnalytics>();
  std::shared_ptr<FakeCloud> cloud = std::make_shared<FakeCloud>();
  std::shared_ptr<FakeMessaging> messaging = std::make_shared<FakeMessaging>();
  std::shared_ptr<FakeAttribution> attribution = std::make_shared<FakeAttribution>();
  // Create this after GameTest::SetUp has run: ResetGame passes nullptr to these same setters and
  // would remove fakes installed earlier.
  FakeSdks() {
    sdk::SetAds(ads);
    sdk::SetAnalytics(analytics);
    sdk::SetCloud(cloud);
    sdk::SetMessaging(messaging);
    sdk::SetAttribution(attribution);
  }
  // Does not bring back what was installed before, so an inner FakeSdks also uninstalls an outer
  // one.
  ~FakeSdks() {
    sdk::SetAds(nullptr);
    sdk::SetAnalytics(nullptr);
    sdk::SetCloud(nullptr);
    sdk::SetMessaging(nullptr);
    sdk::SetAttribution(nullptr);
  }
};

}  // namespace testsupport
