// The cloud services (dependency check, remote configuration over real HTTP, push messages from
// the spool folder), install attribution and the analytics sink.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/core/BuildPaths.h"
#include "engine/core/Log.h"
#include "engine/host/HeadlessHost.h"
#include "engine/io/FileUtil.h"
#include "engine/io/Prefs.h"
#include "game/services/analytics/AnalyticsEventService.h"
#include "game/services/analytics/EngagmentAnalytics.h"
#include "game/services/attribution/AttributionService.h"
#include "game/services/cloud/PushMessagingService.h"
#include "game/services/cloud/RemoteConfigService.h"
#include "game/services/core/Bootstrap.h"
#include "game/services/core/DoOnMainThread.h"
#include "sdk/cloud/LocalCloud.h"
#include "tests/game/songs_fixtures.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/FakeSdks.h"

using namespace engine;
using Names = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

// Boots the game's cloud, attribution and analytics services in a headless scene and reads their
// behaviour from log lines, recorded SDK calls and files in the data folder. Recording SDKs are
// the starting point; single tests put a local implementation in a global slot before booting.
// Some answers come from worker threads in wall time but show up only as frames run, so waiting
// means alternating frames with short sleeps. The fetch callback, the main-thread queue, the
// platform name and the SDK slots are shared by the whole process, so the fixture resets them
// around each test.
class CloudTest : public testsupport::EngineTest {
 protected:
  // Work still queued for the main thread and a callback left in the static slot would outlive the
  // test that made them, so both are dropped before anything boots.
  void SetUp() override {
    EngineTest::SetUp();
    DoOnMainThread::DropAll();
    Application::SetResourcesPath(std::string(TILTRUN_SOURCE_DIR) + "/assets/Resources");
    RemoteConfigService::onRemoteConfigFetchComplete = nullptr;
  }
  void TearDown() override {
    EngineTest::TearDown();
    sdk::SetRemoteConfig(nullptr);
    sdk::SetMessaging(nullptr);
    // The callbacks set by the tests capture local variables by reference; one left here could be
    // called after those variables are gone.
    RemoteConfigService::onRemoteConfigFetchComplete = nullptr;
    // The attribution test changes the platform name, which is global, so it is put back for the
    // tests that follow.
    Application::SetPlatform("Linux");
    DoOnMainThread::DropAll();
  }
  // May be called again within one test, after SceneManager::Reset() has cleared the previous
  // services. SDK slots, platform and callback must be set before the call, because the services
  // read them as they start.
  void Boot() {
    GameObject::Create("Bootstrap")->AddComponent<Bootstrap>();
    host.RunFrames(1);
  }
  // Runs frames until `done`, at most `frames`; the worker threads answer in wall time.
  bool RunUntil(const std::function<bool()>& done, int frames = 2500) {
    // With the default of 2500 frames and a 2 ms sleep after each, a worker gets at least 5
    // seconds of wall time before the wait gives up.
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      host.RunFrames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // One more look, because the last frame may be the one that made the condition true.
    return done();
  }
  testsupport::FakeSdks sdks;
  HeadlessHost host;
};

TEST_F(CloudTest, RemoteConfigurationIsFetchedOverHttpActivatedAndReadBack) {
  songtest::SongServer server;
  // The nested object is there to be refused: it must cost its own key only, while the four plain
  // values are taken.
  server.Put("remote_config.json",
             R"({"revive_seconds": 7, "speed": 1.25, "greeting": "hello", "hard_mode": true, "nested": {"a": 1}})");
  auto client = std::make_shared<sdk::LocalRemoteConfig>(
      sdk::LocalCloudSettings{0, sdk::DependencyStatus::Available, server.Url("files", "remote_config.json")});
  // Defaults are given as text. revive_seconds is also in the served document and only_default is
  // not, so both outcomes can be read back.
  client->SetDefaults({{"revive_seconds", "5"}, {"only_default", "3"}});
  sdk::SetRemoteConfig(client);
  std::vector<bool> told;
  RemoteConfigService::onRemoteConfigFetchComplete = [&](bool ok) { told.push_back(ok); };
  // Capturing starts before Boot because the first of the expected lines is written during
  // start-up.
  LogCapture logs;
  Boot();
  auto* rc = Bootstrap::GetService<RemoteConfigService>();
  ASSERT_TRUE(RunUntil([&] { return !told.empty(); }));
  EXPECT_TRUE(rc->Enable());
  // Comparing the whole list also proves that the callback ran exactly once.
  EXPECT_EQ(told, std::vector<bool>{true});
  EXPECT_EQ(rc->GetIntValueRemoteConfig("revive_seconds"), 7);
  EXPECT_FLOAT_EQ(rc->GetFloatValueRemoteConfig("speed"), 1.25f);
  EXPECT_EQ(rc->GetStringValueRemoteConfig("greeting"), "hello");
  EXPECT_TRUE(rc->GetBoolValueRemoteConfig("hard_mode"));
  EXPECT_EQ(rc->GetIntValueRemoteConfig("only_default"), 3) << "a key the document does not bring keeps its default";
  // A key found neither in the document nor among the defaults reads as zero.
  EXPECT_EQ(rc->GetIntValueRemoteConfig("missing"), 0);
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "nested"));  // a value of the wrong kind is named
  // Fetch started, configured line, then loaded with the time filled in.
  std::vector<std::string> lines;
  // rfind with position 0 is a "starts with" test. The space at the end of the prefix keeps out
  // lines that begin "RemoteConfig: ", the form used for fetch problems.
  for (const LogLine& l : logs.Lines())
    if (l.text.rfind("RemoteConfig ", 0) == 0) lines.push_back(l.text);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "RemoteConfig Fetching data...");
  EXPECT_EQ(lines[1], "RemoteConfig configured and ready!");
  // Only the start is compared, because the time that follows differs from run to run.
  EXPECT_EQ(lines.back().rfind("RemoteConfig Remote data loaded and ready", 0), 0u);
  // This is how the line would look if the time had been left empty.
  EXPECT_FALSE(logs.Contains("(last fetch time )"));

  // Asking for the wrong kind: an error line and zero.
  logs.Clear();
  EXPECT_EQ(rc->GetIntValueRemoteConfig("greeting"), 0);
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "greeting"));
  // All the reads above were answered from the activated values: the server saw a single request.
  EXPECT_EQ(server.Hits("/files/remote_config.json"), 1);
}

TEST_F(CloudTest, AnUnreachableOrBrokenDocumentLeavesTheDefaults) {
  songtest::SongServer server;
  server.Put("remote_config.json", "this is not json");
  struct Case {
    std::string url;
    bool broken;  // a document came, but not a configuration
  };
  // Three ways to fail: a document that is not JSON, a path the server does not hold, and a local
  // port where no server is expected to listen. Only the first delivers a document, which decides
  // the log level checked below.
  for (const Case& c :
       {Case{server.Url("files", "remote_config.json"), true}, Case{server.Url("404", "remote_config.json"), false},
        Case{"http://127.0.0.1:1/remote_config.json", false}}) {
    SCOPED_TRACE(c.url);
    // Clears the services of the previous round, so that Boot starts new ones against this round's
    // client.
    SceneManager::Reset();
    auto client =
        std::make_shared<sdk::LocalRemoteConfig>(sdk::LocalCloudSettings{0, sdk::DependencyStatus::Available, c.url});
    client->SetDefaults({{"revive_seconds", "5"}});
    sdk::SetRemoteConfig(client);
    std::vector<bool> told;
    RemoteConfigService::onRemoteConfigFetchComplete = [&](bool ok) { told.push_back(ok); };
    LogCapture logs;
    Boot();
    ASSERT_TRUE(RunUntil([&] { return !told.empty(); }));
    // Every one is a failed fetch: the callback hears false and no success is logged.
    EXPECT_EQ(told, std::vector<bool>{false});
    EXPECT_FALSE(logs.Contains("fetch completed successfully"));
    // The services still answer after a failed fetch, from the defaults: 5, not zero.
    EXPECT_EQ(Bootstrap::GetService<RemoteConfigService>()->GetIntValueRemoteConfig("revive_seconds"), 5);
    // Unreachable is a warning (offline is ordinary); a broken document an error.
    EXPECT_TRUE(logs.Contains(c.broken ? LogLevel::Error : LogLevel::Warning, "RemoteConfig: "));
    sdk::SetRemoteConfig(nullptr);
  }
}

// A served configuration that would harm a reader: refused whole with an error, the callback told
// false, the values held stand.
TEST_F(CloudTest, AHostileConfigurationIsAFailedFetch) {
  songtest::SongServer server;
  // Serves `body`, boots and waits for the fetch: what the fetch-complete callback heard.
  auto fetch = [&](const std::string& body) {
    SceneManager::Reset();
    server.Put("remote_config.json", body);
    auto client = std::make_shared<sdk::LocalRemoteConfig>(
        sdk::LocalCloudSettings{0, sdk::DependencyStatus::Available, server.Url("files", "remote_config.json")});
    client->SetDefaults({{"revive_seconds", "5"}});
    sdk::SetRemoteConfig(client);
    std::vector<bool> told;
    RemoteConfigService::onRemoteConfigFetchComplete = [&](bool ok) { told.push_back(ok); };
    Boot();
    EXPECT_TRUE(RunUntil([&] { return !told.empty(); }));
    // The callback refers to the local list, so it is removed before the function returns.
    RemoteConfigService::onRemoteConfigFetchComplete = nullptr;
    return told;
  };
  struct Case {
    const char* what;
    std::string body;
    const char* said;
  };
  // Each body is refused for a different reason. The largest double is about 1.8e308, so 1e999
  // does not fit; the long text is 10 × 1,048,576 = 10,485,760 characters. The last field is a
  // piece of the log line that must give the reason.
  const Case cases[] = {
      {"a number too large for a double", R"({"revive_seconds": 1e999})", "number overflow"},
      {"nesting 100,000 deep", "{\"revive_seconds\": " + std::string(100000, '[') + std::string(100000, ']') + "}",
       "nested deeper"},
      {"10 MB", "{\"revive_seconds\": \"" + std::string(10u << 20, '7') + "\"}", "could not be fetched"},
      {"not an object", "[7]", "not a JSON object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture logs;
    EXPECT_EQ(fetch(c.body), std::vector<bool>{false});
    EXPECT_TRUE(logs.Contains(c.said)) << c.said;
    // None of the refused bodies may change the value, not even those that do contain the key: the
    // default of 5 stands.
    EXPECT_EQ(Bootstrap::GetService<RemoteConfigService>()->GetIntValueRemoteConfig("revive_seconds"), 5);
  }
  // Values of other types than a number, a text or true/false lose their own key only.
  LogCapture logs;
  // The opposite case: the document as a whole is sound, so the fetch succeeds. The array costs
  // revive_seconds its new value, which stays 5, while speed is taken as 2.
  EXPECT_EQ(fetch(R"({"revive_seconds": [9], "speed": 2})"), std::vector<bool>{true});
  auto* rc = Bootstrap::GetService<RemoteConfigService>();
  EXPECT_EQ(rc->GetIntValueRemoteConfig("revive_seconds"), 5);
  EXPECT_EQ(rc->GetIntValueRemoteConfig("speed"), 2);
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "the value of revive_seconds"));
}

// A delay too long to be meant as anything but "never" stays a delay: the check does not answer,
// and the client still goes away at once.
TEST(CloudDependencies, AnEndlessDelayNeverAnswers) {
  // Atomic because the answer, if one came, could be written from another thread while this one
  // sleeps.
  std::atomic<bool> answered{false};
  auto start = std::chrono::steady_clock::now();
  {
    // A 64-bit count of nanoseconds ends at about 9.2e9 seconds, so 1e20 seconds cannot be
    // converted to one. A wrapped value could look like a delay that is already over and answer at
    // once.
    sdk::LocalCloudDependencies check(sdk::LocalCloudSettings{1e20, sdk::DependencyStatus::Available, ""});
    check.CheckAndFixDependenciesAsync([&](sdk::DependencyStatus) { answered = true; });
    // Gives a wrong, immediate answer time to arrive before the check is destroyed at the end of
    // this block.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_FALSE(answered);
  // The destructor ran inside the measured span, so this bound shows that it does not sit out the
  // delay.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(CloudTest, DependenciesNotAvailableKeepTheWaitingServicesOffButAnalyticsRuns) {
  // Set before Boot, because the dependency check is started by the services as they come up.
  sdks.cloud->status = sdk::DependencyStatus::UnavailableUpdating;
  LogCapture logs;
  Boot();
  // Waits for the worker to give its answer; the frames after it let that answer reach the
  // services on the main thread. With frames alone, the result would depend on thread timing.
  sdks.cloud->Join();
  host.RunFrames(3);
  EXPECT_EQ(logs.Count("could not resolve all dependencies: UnavailableUpdating"), 1);
  EXPECT_FALSE(Bootstrap::GetService<RemoteConfigService>()->Enable());
  EXPECT_FALSE(Bootstrap::GetService<PushMessagingService>()->Enable());
  EXPECT_TRUE(sdks.messaging->topics.empty()) << "no topic without the dependencies";
  EXPECT_TRUE(sdks.messaging->registerOnInit) << "tokens are still asked for";
  // Analytics does not wait for the dependency check, so it is on even though the other two
  // services stay off.
  EXPECT_TRUE(Bootstrap::GetService<AnalyticsEventService>()->Enable());

  // Available: the push service subscribes to its topic.
  SceneManager::Reset();
  sdks.cloud->status = sdk::DependencyStatus::Available;
  Boot();
  sdks.cloud->Join();
  host.RunFrames(2);
  // The first boot subscribed to nothing, so the list holds just the topic of this second boot.
  EXPECT_EQ(sdks.messaging->topics, Names{"TestTopic"});
}

TEST_F(CloudTest, PushMessagesAreLoggedAsTheyArrive) {
  Boot();
  auto* push = Bootstrap::GetService<PushMessagingService>();
  LogCapture logs;
  // The handler is called directly, without the SDK, so no frame is needed before the log is read.
  push->OnMessageReceived("", sdk::PushMessage{});
  EXPECT_TRUE(logs.Lines().empty()) << "an empty message writes nothing";
  sdk::PushMessage m;
  m.data = {{"song", "3"}, {"reason", "new"}};
  push->OnMessageReceived("", m);
  std::vector<std::string> lines;
  for (auto& l : logs.Lines()) lines.push_back(l.text);
  // The pairs are written in the order given, not sorted: "song" comes before "reason". Fields
  // that were not set, such as the title, give no line.
  EXPECT_EQ(lines, (Names{"data:", "  song: 3", "  reason: new"}));
  logs.Clear();
  push->OnTokenReceived("local", "0123456789abcdef0123456789abcdef");
  // The search uses the first 16 of the token's 32 characters, so a line showing just half of it
  // would be caught too.
  EXPECT_FALSE(logs.Contains("0123456789abcdef")) << "the token is never logged";
  EXPECT_TRUE(logs.Contains("registration token"));

  // Off and on again: each handler subscribed once.
  push->SetEnabled(false);
  push->SetEnabled(true);
  EXPECT_EQ(sdks.messaging->messageReceived.size(), 1u);
  EXPECT_EQ(sdks.messaging->tokenReceived.size(), 1u);
}

// Makes a file look as if it was last written the given number of seconds ago. A recent file that
// does not parse is left in place as possibly unfinished, so a test that expects a refusal has to
// age the file first.
void Backdate(const std::string& path, int seconds) {
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(seconds));
}

TEST_F(CloudTest, APushFileDroppedDuringARunIsLoggedWithinASecondAndABadOneIsMovedAside) {
  // Replaces the recording SDK with the local one, which reads the spool folder. It has to be in
  // place before Boot.
  sdk::SetMessaging(std::make_shared<sdk::LocalMessaging>());
  Boot();
  // Half a second of game time passes before the messages are dropped, so they arrive in the
  // middle of a run rather than at start-up.
  host.RunFrames(30);
  std::string spool = dataDir + "/push";
  fs::create_directories(spool);
  testsupport::WriteText(spool + "/2.json", "{ not json");
  Backdate(spool + "/2.json", 10);  // long enough ago not to be a message still being written
  testsupport::WriteText(spool + "/1.json",
                         R"({"notification": {"title": "New song", "body": "Neon is here"}, "from": "/topics/TestTopic",
                             "link": "tiltrun://song/3", "data": {"song": "3"}})");
  LogCapture logs;
  int64_t dropped = Time::frameCount();
  RunUntil([&] { return logs.Contains("title: New song"); }, 120);
  // At 60 frames to the second, 60 frames are one second of game time, however long the sleeps in
  // the wait took.
  EXPECT_LE(Time::frameCount() - dropped, 60) << "within a second of game time";
  std::vector<std::string> lines;
  for (auto& l : logs.Lines())
    for (const char* p : {"title: ", "body: ", "from: ", "link: ", "data:", "  "})
      if (l.level == LogLevel::Info && l.text.rfind(p, 0) == 0) {
        // Other services log too, so only info lines with a known beginning are kept; two spaces
        // mark a data pair. Leaving the inner loop at the first match keeps a line from being
        // added twice.
        lines.push_back(l.text);
        break;
      }
  EXPECT_EQ(lines, (Names{"title: New song", "body: Neon is here", "from: /topics/TestTopic", "link: tiltrun://song/3",
                          "data:", "  song: 3"}));
  RunUntil([&] { return fs::exists(spool + "/rejected/2.json"); }, 60);
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "2.json is not a message"));
  // A message that was read is moved to "delivered" and a refused one to "rejected". Neither stays
  // in the spool folder, which is why the check below finds no second reading.
  EXPECT_TRUE(fs::exists(spool + "/delivered/1.json"));
  logs.Clear();
  // The condition is never true, so this simply runs the full 60 frames.
  RunUntil([] { return false; }, 60);
  EXPECT_FALSE(logs.Contains("title: ") || logs.Contains("is not a message")) << "nothing is read twice";
  // The token is made once and kept.
  std::string token = sdk::LocalMessaging::Token();
  EXPECT_EQ(token.size(), 32u);
  // Asking again must give the same text, so the token is not made anew on each call.
  EXPECT_EQ(sdk::LocalMessaging::Token(), token);
}

// A message still being written waits until it is whole; what can never be a message (a title
// that is no text, a file far too large, a link out of the folder) is refused unread or unshown,
// and the game goes on.
TEST_F(CloudTest, PushFilesAreTakenOnlyWholeAndNoFileCanHarmTheGame) {
  sdk::SetMessaging(std::make_shared<sdk::LocalMessaging>());
  Boot();
  const std::string spool = dataDir + "/push";
  fs::create_directories(spool);
  const std::string whole = R"({"notification": {"title": "Half", "body": "written"}})";
  // The first 20 characters end just inside the word "title", so the text cannot parse, as if the
  // writer were still busy.
  testsupport::WriteText(spool + "/half.json", whole.substr(0, 20));
  LogCapture logs;
  RunUntil([] { return false; }, 40);
  EXPECT_TRUE(fs::exists(spool + "/half.json")) << "a young file that does not parse yet stays";
  EXPECT_FALSE(logs.Contains("is not a message"));
  // The same file, now complete, must be accepted. This shows that the earlier failed reading did
  // not mark it as refused.
  testsupport::WriteText(spool + "/half.json", whole);
  ASSERT_TRUE(RunUntil([&] { return logs.Contains("title: Half"); }, 200));

  const std::string outside = dataDir + "/secret.json";
  testsupport::WriteText(outside, R"({"notification": {"title": "Secret"}})");
  // The target is a well-formed message, so only the fact that it is reached through a link can be
  // the reason for refusing it.
  fs::create_symlink(outside, spool + "/link.json");
  testsupport::WriteText(spool + "/title.json", R"({"notification": {"title": 7, "body": "x"}})");
  testsupport::WriteText(spool + "/deep.json", std::string(100000, '[') + std::string(100000, ']'));
  testsupport::WriteText(spool + "/big.json", "{}");
  // Growing the file fills it with zero bytes up to 10,485,760, far beyond the limit of 262,144
  // bytes (256 × 1024) named in the log below.
  fs::resize_file(spool + "/big.json", 10u << 20);
  testsupport::WriteText(spool + "/huge.json", R"({"data": {"n": 1e999}})");
  // These three are aged so that they cannot be taken for messages still being written. The link
  // and the large file keep their fresh times and must be refused within the same wait.
  for (const char* f : {"title.json", "deep.json", "huge.json"}) Backdate(spool + "/" + f, 10);
  ASSERT_TRUE(RunUntil([&] { return logs.Count("is not a message") == 5; }, 300)) << logs.Count("is not a message");
  for (const char* f : {"link.json", "title.json", "deep.json", "big.json", "huge.json"}) {
    SCOPED_TRACE(f);
    // symlink_status looks at the entry itself. Following the link would test its target instead
    // and say nothing about whether the link was moved.
    EXPECT_TRUE(fs::exists(fs::symlink_status(spool + "/rejected/" + f)));
  }
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "link.json is not a message"));
  EXPECT_TRUE(logs.Contains("\"title\" is not a text"));
  EXPECT_TRUE(logs.Contains("larger than 262144 bytes"));
  EXPECT_FALSE(logs.Contains("title: Secret"));
  EXPECT_TRUE(fs::exists(outside)) << "the target of a link is left alone";
}

TEST_F(CloudTest, AttributionStartsPerPlatformAndSendsTheSessionOpen) {
  struct Case {
    const char* platform;
    Names calls;
    bool initialized;
  };
  // Each platform has its own exact sequence: Android starts with a callback object's name, iOS
  // needs an app id and makes two more calls, and Windows makes none. Where the SDK runs, the
  // session event comes last.
  for (const Case& c : {Case{"android",
                             {"SetDevKey tiltrun-local-dev", "StartSdk tiltrun-local-dev InstallTrackerCallbacks",
                              "SendEvent tr_open_session tr_count=1"},
                             true},
                        Case{"ios",
                             {"SetDevKey tiltrun-local-dev", "SetAppId 1500000000", "GetConversionData",
                              "TrackAppLaunch", "SendEvent tr_open_session tr_count=1"},
                             true},
                        Case{"windows", {}, false}}) {
    SCOPED_TRACE(c.platform);
    SceneManager::Reset();
    // The recorder lives for the whole test, so the calls of the previous platform have to go
    // first.
    sdks.attribution->calls.clear();
    // Set before Boot, because the service picks its start sequence as it comes up.
    Application::SetPlatform(c.platform);
    LogCapture logs;
    Boot();
    EXPECT_EQ(sdks.attribution->calls, c.calls);
    auto* a = Bootstrap::GetService<AttributionService>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->IsInitialized, c.initialized);
    if (!c.initialized) {
      // Without an SDK the event is not lost without trace: it is written to the log instead.
      EXPECT_TRUE(logs.Contains("[Editor] LogEvent tr_open_session"));
    }
  }
  // Values as text, nulls dropped.
  SceneManager::Reset();
  Application::SetPlatform("android");
  Boot();
  sdks.attribution->calls.clear();
  Bootstrap::GetService<AttributionService>()->LogEvent(
      "level_up", AnalyticsParams{{"level", int32_t{3}}, {"who", std::monostate{}}, {"speed", 1.5f}});
  // The int becomes "3" and the float "1.5", while the null "who" is left out altogether.
  EXPECT_EQ(sdks.attribution->calls, Names{"SendEvent level_up level=3 speed=1.5"});
}

TEST_F(CloudTest, TheLocalAttributionSdkWritesEveryEventAndFeedsItsReceiver) {
  sdk::SetAttribution(nullptr);  // the local one
  Boot();
  host.RunFrames(1);
  std::string text;
  ASSERT_TRUE(ReadFile(dataDir + "/attribution.jsonl", &text));
  // The file holds one JSON object per line. Only the first is parsed, since the whole text would
  // not be valid JSON if more events followed.
  auto j = nlohmann::json::parse(text.substr(0, text.find('\n')));
  EXPECT_EQ(j["event"], "tr_open_session");
  // The count is the text "1", not a number.
  EXPECT_EQ(j["values"], nlohmann::json({{"tr_count", "1"}}));
  GameObject* callbacks = GameObject::Find("InstallTrackerCallbacks");
  ASSERT_NE(callbacks, nullptr);
  auto* receiver = callbacks->GetComponent<sdk::AttributionCallbackReceiver>();
  ASSERT_NE(receiver, nullptr);
  // The local SDK finds the receiver by itself and delivers its conversion data exactly once.
  EXPECT_EQ(receiver->conversions, 1);
}

TEST_F(CloudTest, TheAnalyticsSinkCleansNamesAndConvertsValues) {
  Boot();
  auto* a = Bootstrap::GetService<AnalyticsEventService>();
  host.RunFrames(1);
  EXPECT_EQ(sdks.analytics->events.front(), "ta_analytics_initialize");
  EXPECT_EQ(sdks.analytics->properties, Names{"vtr_open_session=1"});
  // The session count is sent as a user property and also kept in the preferences; both show 1 on
  // a first run.
  EXPECT_EQ(Prefs::GetInt("vtr_open_session"), 1);
  sdks.analytics->events.clear();
  LogCapture logs;
  // One value of each kind, to fix the conversions: a 32-bit int becomes text (s:0) while a 64-bit
  // one stays an integer (i:0), a float becomes a double, a bool becomes the text True, and the
  // null is dropped. Spaces and hyphens in names turn into underscores.
  a->LogEvent("song start-now", AnalyticsParams{{"level", int32_t{0}},
                                                {"big-one", int64_t{0}},
                                                {"half", 1.5f},
                                                {"name", std::string("x")},
                                                {"flag", true},
                                                {"gone", std::monostate{}}});
  a->LogEvent("empty", AnalyticsParams{});
  a->LogEvent("all null", AnalyticsParams{{"a", std::monostate{}}, {"b", std::monostate{}}});
  // An event whose values are all null is still sent, with its bare name.
  EXPECT_EQ(sdks.analytics->events,
            (Names{"song_start_now level=s:0 big_one=i:0 half=d:1.500000 name=s:x flag=s:True", "empty", "all_null"}));
  // One null in the first event and two in the last make 3 warnings.
  EXPECT_EQ(logs.Count("is null"), 3);
  EXPECT_TRUE(logs.Contains(LogLevel::Warning, "Parameter gone is null"));

  // Switched off: nothing is sent, null warnings still written.
  a->SetEnable(false);
  sdks.analytics->events.clear();
  logs.Clear();
  a->LogEvent("x", AnalyticsParams{{"a", std::monostate{}}});
  EXPECT_TRUE(sdks.analytics->events.empty());
  EXPECT_EQ(logs.Count("is null"), 1);
}

// Every engagement event, with every field of the context set to a value of its own: each event
// carries its keys, in its order, with the value of the field each key stands for.
TEST_F(CloudTest, EachEngagementEventCarriesItsKeysInItsOrder) {
  Boot();
  auto* e = Bootstrap::GetService<EngagmentAnalytics>();
  EngagementContext& c = e->Context();
  c.SongId = "7";
  c.SongName = "Neon";
  c.SongType = "pop";
  c.Level = "Hard";
  c.ItemSource = "list";
  c.Unlock = "video";
  c.Progress = 41;
  c.Score = 1234;
  c.PlayTime = 95;
  c.NoteMidi = 88;
  c.PlayTimeMidi = 96;
  c.Currency = 5;
  c.CurrencyType = "coin";
  c.Challenge = "daily";
  c.Obstacle = "saw";
  c.AbleToContinue = "yes";
  c.NumAccumulate = 3;
  c.ResponseTime = 250;
  // Used only to look up the text expected for a key; the order comes from the key lists below.
  // Numbers appear as text here because the events carry them that way.
  const std::map<std::string, std::string> value = {
      {"song_id", "7"},          {"song_name", "Neon"},   {"type_song", "pop"},    {"level", "Hard"},
      {"item_source", "list"},   {"unlock", "video"},     {"progress", "41"},      {"score", "1234"},
      {"playtime", "95"},        {"note_midi", "88"},     {"playtime_midi", "96"}, {"currency", "5"},
      {"type_currency", "coin"}, {"challenge", "daily"},  {"obstacle", "saw"},     {"AbleToContinue", "yes"},
      {"num_accumulate", "3"},   {"response_time", "250"}};
  using Keys = std::vector<std::string>;
  const Keys base5 = {"song_id", "song_name", "type_song", "level", "unlock"};
  // Not built from base5, because item_source stands before unlock here. The unlock event does the
  // reverse and adds it at the end.
  const Keys start = {"song_id", "song_name", "type_song", "level", "item_source", "unlock"};
  // Takes the first list by value, so the shared lists stay unchanged when a longer one is built
  // from them.
  auto plus = [](Keys a, const Keys& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // 5 + 7 = 12 keys; the failure event adds three more to this list and so carries 15.
  const Keys result =
      plus(base5, {"progress", "score", "playtime", "note_midi", "playtime_midi", "currency", "type_currency"});
  // A pointer to the logging method, so that one loop can call each of them on the same service.
  struct Row {
    void (EngagmentAnalytics::*log)();
    std::string event;
    Keys keys;
  };
  const Row rows[] = {
      {&EngagmentAnalytics::LogEventSongStart, "song_start", start},
      {&EngagmentAnalytics::LogEventSongEnd, "song_end", base5},
      {&EngagmentAnalytics::LogEventSongResult, "song_result", result},
      {&EngagmentAnalytics::LogEventSongFailed, "song_fail", plus(result, {"challenge", "obstacle", "AbleToContinue"})},
      {&EngagmentAnalytics::LogEventSongRevive, "song_revive", base5},
      {&EngagmentAnalytics::LogEventSongSuggestShow, "song_suggest_show", start},
      {&EngagmentAnalytics::LogEventSongSuggestClick, "song_suggest_click", start},
      {&EngagmentAnalytics::LogEventSongPreview, "song_preview", start},
      {&EngagmentAnalytics::LogEventSongPreviewClick, "song_preview_click", start},
      {&EngagmentAnalytics::LogEventSongImpression, "song_impression", base5},
      {&EngagmentAnalytics::LogEventSongClick, "song_click", start},
      {&EngagmentAnalytics::LogEventSongAp, "song_ap", plus(start, {"response_time"})},
      {&EngagmentAnalytics::LogEventContinueImpression, "continue_impression", start},
      {&EngagmentAnalytics::LogEventUnlockSong, "song_unlock", plus(base5, {"item_source", "num_accumulate"})},
  };
  for (const Row& row : rows) {
    sdks.analytics->events.clear();
    (e->*row.log)();
    std::string expected = row.event;
    // Builds the full record, for example "song_end song_id=s:7 song_name=s:Neon ...". A key
    // missing from the table makes at() throw, so a typing error here cannot pass unnoticed.
    for (const std::string& k : row.keys) expected += " " + k + "=s:" + value.at(k);
    // Stops before the first record is read if there is none, and also catches a method that logs
    // twice.
    ASSERT_EQ(sdks.analytics->events.size(), 1u) << row.event;
    EXPECT_EQ(sdks.analytics->events[0], expected);
  }
}

TEST_F(CloudTest, EngagementAndPurchaseEventsKeepTheirKeyOrder) {
  Boot();
  sdks.analytics->events.clear();
  auto* e = Bootstrap::GetService<EngagmentAnalytics>();
  EngagementContext& c = e->Context();
  c.SongId = "3";
  c.SongName = "Neon";
  c.SongType = "pop";
  c.Level = "Easy";
  c.Unlock = "video";
  c.ItemSource = "list";
  c.AbleToContinue = "yes";
  c.Challenge = "c";
  c.Obstacle = "saw";
  c.CurrencyType = "coin";
  // Score is the only number set. The others stay 0 and must still be sent as the text 0, unlike
  // null values, which are dropped.
  c.Score = 12;
  e->LogEventSongFailed();
  e->LogEventUnlockSong();
  e->LogEventSongClick();
  e->LogEventSongClick();
  // The four keys that begin each record compared below; what follows them differs in content and
  // order from event to event.
  const std::string start = "song_id=s:3 song_name=s:Neon type_song=s:pop level=s:Easy";
  EXPECT_EQ(sdks.analytics->events[0],
            "song_fail " + start +
                " unlock=s:video progress=s:0 score=s:12 playtime=s:0 note_midi=s:0 playtime_midi=s:0 currency=s:0 "
                "type_currency=s:coin challenge=s:c obstacle=s:saw AbleToContinue=s:yes");
  EXPECT_EQ(sdks.analytics->events[1],
            "song_unlock " + start + " unlock=s:video item_source=s:list num_accumulate=s:0");
  EXPECT_EQ(sdks.analytics->events[2], "song_click " + start + " item_source=s:list unlock=s:video");
  // Two identical calls give identical records, so logging an event does not alter the context.
  EXPECT_EQ(sdks.analytics->events[3], sdks.analytics->events[2]);

  LogCapture logs;
  IAPAnalytics iap;
  iap.IAPClick();
  // The purchase object starts with four values unset and takes nothing from the song context
  // filled in above. Each gives a warning, and the event goes out with its name alone.
  EXPECT_EQ(logs.Count("is null"), 4);
  EXPECT_EQ(sdks.analytics->events.back(), "iap_click");
}

}  // namespace
