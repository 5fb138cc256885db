// The services kit's container: which services each platform and switch file give, in which
// order they are created and started, and the main-thread queue under many threads.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/core/BuildPaths.h"
#include "engine/core/Log.h"
#include "engine/host/HeadlessHost.h"
#include "game/services/ads/AdMediationService.h"
#include "game/services/core/Bootstrap.h"
#include "game/services/core/Development.h"
#include "game/services/core/DoOnMainThread.h"
#include "game/services/core/IAnalytics.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/FakeSdks.h"

using namespace engine;
using Names = std::vector<std::string>;

namespace {

// Reads in 4096-byte chunks, binary mode so no byte is translated; the loop ends when fread
// returns 0.
std::string Read(const std::string& path) {
  std::string s;
  FILE* f = std::fopen(path.c_str(), "rb");
  char buf[4096];
  while (size_t n = std::fread(buf, 1, sizeof buf, f)) s.append(buf, n);
  std::fclose(f);
  return s;
}

// Each test starts with an empty main-thread queue and the two configuration assets from the
// source tree, then calls Boot when it wants a container, so it can change files, platform or SDK
// fakes first.
class ContainerTest : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The queue is static and outlives a test, so a task left in it could run inside the next one
    // with dangling captures. TearDown empties it again for the same reason.
    DoOnMainThread::DropAll();
    std::string assets = std::string(TILTRUN_SOURCE_DIR) + "/assets/Resources/";
    for (const char* asset : {"admediator.json", "installtracker.json"}) Resource(asset, Read(assets + asset));
  }
  void TearDown() override {
    // The platform is process-wide and the platform test changes it; later tests count on "Linux",
    // which gives them AttributionAndroidService.
    Application::SetPlatform("Linux");
    EngineTest::TearDown();
    DoOnMainThread::DropAll();
  }
  // Runs one frame after adding the component, so services are created and the start-up pass is
  // over when callers read the result. Call it only while no other container lives: a second one
  // is discarded.
  Bootstrap* Boot() {
    auto* b = GameObject::Create("Bootstrap")->AddComponent<Bootstrap>();
    host.RunFrames(1);
    return b;
  }
  // Declared before host, so the fakes are built first and destroyed last.
  testsupport::FakeSdks sdks;
  HeadlessHost host;
};

// The name of the service an interface lookup finds.
template <class T>
std::string FoundName() {
  // Matches by pointer, not by type, because several services can implement the same interface.
  // "none" means the lookup found nothing, "?" that it returned something the container does not
  // list.
  T* found = Bootstrap::GetService<T>();
  if (!found) return "none";
  for (const ServiceRef& s : Bootstrap::Instance->m_Services)
    if (s.As<T>() == found) return s.name;
  return "?";
}

TEST_F(ContainerTest, ServicesAndStartUpOrderForEachPlatformAndSwitchFile) {
  const Names kAds = {"InterstitialAdService", "RewardedVideoService", "BannerAdService", "AdMediationService"};
  const Names kCloud = {"PushMessagingService", "RemoteConfigService", "CloudDependencyChecker"};
  const Names kPlain = {"ConfigurationService", "EngagmentAnalytics", "AdsContext"};
  // Expected creation order: 15 names with the cloud services on, 11 with them off.
  // AnalyticsEventService is switched with the cloud group but comes first, apart from the rest of
  // it.
  auto serviceList = [&](bool cloud, const std::string& attribution) {
    Names n;
    if (cloud) n.push_back("AnalyticsEventService");
    n.push_back("DoOnMainThread");
    n.insert(n.end(), kAds.begin(), kAds.end());
    if (cloud) n.insert(n.end(), kCloud.begin(), kCloud.end());
    n.insert(n.end(), kPlain.begin(), kPlain.end());
    n.push_back(attribution);
    n.push_back("TrackCallback");
    n.push_back("Bootstrap");  // the container's own object joins last
    return n;
  };
  // Start-up order differs from creation order: AdMediationService goes first and attribution
  // last. That is 6 services with cloud on, 2 with it off.
  auto startUp = [&](bool cloud, const std::string& attribution) {
    Names n = {"AdMediationService"};
    if (cloud)
      n.insert(n.end(),
               {"AnalyticsEventService", "PushMessagingService", "RemoteConfigService", "CloudDependencyChecker"});
    n.push_back(attribution);
    return n;
  };
  struct SwitchCase {
    const char* name;
    const char* file;  // null: no switch file
    bool cloudOn;
    bool parseError;
  };
  // Names match whatever their case, and of two matching entries the first decides. Anything short
  // of a readable, explicit false leaves the cloud services on.
  const SwitchCase switches[] = {
      {"no file", nullptr, true, false},
      {"cloud off, mixed case", R"({"configs":[{"name":"vTrClOuDsUiTe","enable":false}]})", false, false},
      {"cloud on by name", R"({"configs":[{"name":"VtrCloudSuite","enable":true}]})", true, false},
      {"two entries, first off",
       R"({"configs":[{"name":"VtrCloudSuite","enable":false},{"name":"VTRCLOUDSUITE","enable":true}]})", false, false},
      {"two entries, first on",
       R"({"configs":[{"name":"VtrCloudSuite","enable":true},{"name":"VtrCloudSuite","enable":false}]})", true, false},
      {"no configs member", R"({"other": 1})", true, false},
      // Only an explicit false switches off; an entry that does not say is named and stays on.
      {"entry without enable", R"({"configs":[{"name":"VtrCloudSuite"}]})", true, false},
      {"unparsable", R"({"configs": [ {"name": )", true, true},
  };
  struct PlatformCase {
    const char* platform;
    const char* attribution;
  };
  const PlatformCase platforms[] = {{"android", "AttributionAndroidService"},
                                    {"ios", "AttributionIosService"},
                                    {"windows", "AttributionWindowsService"},
                                    {"mac", "AttributionMacService"},
                                    {"Linux", "AttributionAndroidService"}};  // the desktop build stands in for Android
  for (const PlatformCase& p : platforms) {
    for (const SwitchCase& sw : switches) {
      SCOPED_TRACE(std::string(p.platform) + ", " + sw.name);
      // Reset removes the previous round's container, or Boot would make a duplicate that creates
      // nothing. Clearing the cache and deleting the file keep the last round's switches out of
      // this one, which matters for the "no file" case.
      SceneManager::Reset();
      Resources::ClearCache();
      std::filesystem::remove(resourcesDir + "/ServiceConfigurations.json");
      if (sw.file) Resource("ServiceConfigurations.json", sw.file);
      Application::SetPlatform(p.platform);
      // Opened anew in each round and before Boot, so the counts below cover this start-up alone.
      LogCapture logs;
      Bootstrap* b = Boot();
      EXPECT_EQ(b->ServiceNames(), serviceList(sw.cloudOn, p.attribution));
      EXPECT_EQ(b->startedServices, startUp(sw.cloudOn, p.attribution));
      // The attribution service answers for IAnalytics too, but only when AnalyticsEventService is
      // absent.
      EXPECT_EQ(FoundName<IAnalytics>(), sw.cloudOn ? "AnalyticsEventService" : p.attribution);
      // One "Inject " line per component service, none for the plain ones.
      EXPECT_EQ(logs.Count("Inject "),
                static_cast<int>(serviceList(sw.cloudOn, p.attribution).size() - 1 - kPlain.size()));
      // With cloud on, the count above is 15 - 1 - 3 = 11, with it off 11 - 1 - 3 = 7; the 1 is
      // the container's own entry.
      EXPECT_FALSE(logs.Contains("Inject ConfigurationService"));
      EXPECT_EQ(logs.Contains(LogLevel::Error, "every service stays on"), sw.parseError);
      EXPECT_EQ(logs.Contains(LogLevel::Warning, "has no \"enable\""), std::string(sw.name) == "entry without enable");
    }
  }
}

TEST_F(ContainerTest, ASecondContainerIsDiscardedAndCreatesNothing) {
  Bootstrap* first = Boot();
  size_t services = first->m_Services.size();
  LogCapture logs;
  GameObject* copy = GameObject::Create("Bootstrap");
  // A raw pointer could not tell that the object is gone; the reference tests false once the copy
  // is destroyed.
  ObjRef<GameObject> copyRef(copy);
  copy->AddComponent<Bootstrap>();
  host.RunFrames(1);
  EXPECT_FALSE(copyRef);
  EXPECT_EQ(Bootstrap::Instance.get(), first);
  EXPECT_EQ(first->m_Services.size(), services);
  EXPECT_EQ(logs.Count("Inject "), 0);
}

TEST_F(ContainerTest, AMissingConfigurationAssetIsLoggedAndTheOtherServicesStillStart) {
  // SetUp put this asset in place, so it has to go before Boot reads it.
  std::filesystem::remove(resourcesDir + "/admediator.json");
  LogCapture logs;
  Bootstrap* b = Boot();
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "Could not found admediator asset"));
  for (const std::string& c : sdks.ads->calls)
    EXPECT_EQ(c.rfind("Init", 0), std::string::npos) << "the advert network cannot start without its key";
  EXPECT_EQ(b->startedServices.back(), "AttributionAndroidService");
}

// A service whose start fails ends the start-up pass: it is logged, and the services after it in
// start-up order are not started.
TEST_F(ContainerTest, AFailedStartUpEndsTheStartUpPass) {
  sdks.ads->initThrows = true;
  LogCapture logs;
  Bootstrap* b = Boot();
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "AdMediationService.Startup failed: the adapters did not load"));
  // A service is listed only once its start has succeeded, and the failing one is first in order,
  // so the list stays empty.
  EXPECT_TRUE(b->startedServices.empty());
  EXPECT_EQ(sdks.attribution->calls.size(), 0u) << "attribution starts after the advert network";
}

TEST_F(ContainerTest, TheDevelopmentLogCanBeSilencedOnlyInAReleaseBuild) {
  LogCapture logs;
  Development::SetActiveLog(false);
  Development::Log("one", LogType::Log);
  Development::Log("two", LogType::Assert);
  Development::SetActiveLog(true);
  Development::Log("three", LogType::Warning);
  Development::Log("four", LogType::Exception);
  EXPECT_EQ(logs.Contains("one"), Application::isDebugBuild());
  // Assert messages are dropped in debug builds too, unlike "one", which a debug build still logs.
  EXPECT_FALSE(logs.Contains("two"));
  EXPECT_TRUE(logs.Contains(LogLevel::Warning, "three"));
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "four"));
}

// Eight threads queue ten thousand tasks each while the main thread drains.
TEST_F(ContainerTest, TasksFromManyThreadsRunOnTheMainThreadInEachThreadsOrder) {
  Boot();
  constexpr int kThreads = 8, kTasks = 10000;
  const std::thread::id mainThread = std::this_thread::get_id();
  // Neither this nor offMain needs a lock: only tasks write them, and tasks are expected to run on
  // the main thread alone.
  std::vector<std::vector<int>> ran(kThreads);
  int offMain = 0;
  std::atomic<int> finishedThreads{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kTasks; ++i)
        DoOnMainThread::QueueOnMainThread([&, t, i] {
          if (std::this_thread::get_id() != mainThread) ++offMain;
          ran[t].push_back(i);
        });
      // Counted after the thread's last task is queued, so the loop below cannot stop while a
      // thread is still queueing.
      finishedThreads.fetch_add(1);
    });
  // The service drains every frame while the threads are still queueing.
  while (finishedThreads.load() < kThreads) host.RunFrames(1);
  for (auto& th : threads) th.join();
  // Picks up tasks queued after the last frame's drain.
  host.RunFrames(1);
  EXPECT_EQ(offMain, 0);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(ran[t].size(), static_cast<size_t>(kTasks)) << "thread " << t;
    EXPECT_TRUE(std::is_sorted(ran[t].begin(), ran[t].end())) << "thread " << t;
  }

  // A task queued by a task runs in the same drain; one that throws ends the drain.
  std::vector<std::string> order;
  DoOnMainThread::QueueOnMainThread([&] {
    order.push_back("outer");
    DoOnMainThread::QueueOnMainThread([&] { order.push_back("inner"); });
  });
  DoOnMainThread::HandleTasks();
  EXPECT_EQ(order, (Names{"outer", "inner"}));
  DoOnMainThread::QueueOnMainThread([] { throw std::runtime_error("bad task"); });
  DoOnMainThread::QueueOnMainThread([&] { order.push_back("after"); });
  LogCapture logs;
  DoOnMainThread::HandleTasks();
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "bad task"));
  EXPECT_EQ(order.size(), 2u) << "a failing task ends the drain";
  // The failed task has already left the queue, so this drain goes straight on to "after".
  DoOnMainThread::HandleTasks();
  EXPECT_EQ(order, (Names{"outer", "inner", "after"}));
}

TEST_F(ContainerTest, TasksQueuedBeforeTheServiceExistsRunAtItsFirstFrame) {
  int ran = 0;
  DoOnMainThread::QueueOnMainThread([&] { ++ran; });
  // Without a container nothing drains the queue, so the task waits.
  host.RunFrames(2);
  EXPECT_EQ(ran, 0);
  Boot();  // the service's first frame
  EXPECT_EQ(ran, 1);
  host.RunFrames(1);
  EXPECT_EQ(ran, 1) << "a task runs once";
}

}  // namespace
