// The advert services and the game's advert facade, against a recording advert SDK; and the
// local advert network's own state machine on the game clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "engine/core/BuildPaths.h"
#include "engine/core/Log.h"
#include "engine/host/HeadlessHost.h"
#include "game/services/ads/AdMediationService.h"
#include "game/services/ads/BannerAdService.h"
#include "game/services/ads/InterstitialAdService.h"
#include "game/services/ads/RewardedVideoService.h"
#include "game/services/core/Bootstrap.h"
#include "game/ui/AdCtrl.h"
#include "sdk/ads/LocalAdMediation.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/FakeSdks.h"

using namespace engine;
using testsupport::FakeAds;
using testsupport::FakeAnalytics;

namespace {

// Drives the advert services and their facade through an advert SDK that records calls, and checks
// the analytics events they send as plain strings. A test boots the services, raises SDK
// notifications by hand, and compares the order of calls, events and handler runs. Boot empties
// both recordings after start-up, so later checks see only what the test itself caused. A second
// fixture puts the local advert network in the same global slot and writes down the notifications
// it raises while a headless host runs frames.
class AdsTest : public testsupport::EngineTest {
 protected:
  // The fakes are in the global slots before Boot creates the services, so start-up already talks
  // to them.
  void SetUp() override {
    EngineTest::SetUp();
    Application::SetResourcesPath(std::string(TILTRUN_SOURCE_DIR) + "/assets/Resources");
    ads = std::make_shared<FakeAds>();
    analytics = std::make_shared<FakeAnalytics>();
    sdk::SetAds(ads);
    sdk::SetAnalytics(analytics);
  }
  // The base teardown runs while the fakes are still installed; then the global slots are emptied,
  // so the next test does not inherit this test's recorders.
  void TearDown() override {
    EngineTest::TearDown();
    sdk::SetAds(nullptr);
    sdk::SetAnalytics(nullptr);
  }
  // Two frames let the services start and make their own start-up calls, which are then thrown
  // away. Clearing touches only the recordings; the subscriptions made at start-up stay. A test
  // about start-up calls therefore cannot use this helper.
  void Boot() {
    GameObject::Create("Bootstrap")->AddComponent<Bootstrap>();
    host.RunFrames(2);
    analytics->events.clear();
    ads->calls.clear();
  }
  RewardedVideoService* Video() { return Bootstrap::GetService<RewardedVideoService>(); }
  std::shared_ptr<FakeAds> ads;
  std::shared_ptr<FakeAnalytics> analytics;
  HeadlessHost host;
};

// What the recorder prints after the name of an event whose context was never filled in: the null
// values are left out, and level stays as the text 0, where "s:" marks a text value.
const char* kNullContext = " level=s:0";

TEST_F(AdsTest, ShowRequestsReportReadyThenNotReadyAndThePlacementFormShowsOnlyWhenAvailable) {
  Boot();
  LogCapture logs;
  // The form without a placement passes the request to the network even though no video is
  // available.
  Video()->ShowRewardedVideo();
  EXPECT_EQ(ads->calls, std::vector<std::string>{"ShowRewardedVideo"});
  // One request gives two events here: "ready" is sent first, and "notready" follows because there
  // is no video.
  EXPECT_EQ(analytics->events, (std::vector<std::string>{std::string("videoads_show_ready") + kNullContext,
                                                         std::string("videoads_show_notready") + kNullContext}));
  // The never-written context: four null values, each one warning, and "level" as text.
  EXPECT_EQ(logs.Count("is null"), 8);
  // The count of 8 above is two events times four null values, so the warnings are repeated for
  // each event.
  EXPECT_TRUE(logs.Contains(LogLevel::Warning, "Parameter song_id is null"));
  EXPECT_TRUE(logs.Contains(LogLevel::Warning, "Parameter type is null"));

  ads->calls.clear();
  analytics->events.clear();
  Video()->ShowRewardedVideo(AdPlacement{"Known", "Coins", 5});
  EXPECT_TRUE(ads->calls.empty()) << "with no video the placement form never asks to show";
  EXPECT_EQ(analytics->Named("videoads_show_notready").size(), 1u);
  // Only the SDK's own answer changes here; no availability notification is raised. The placement
  // form must therefore ask the SDK at the moment of the request.
  ads->available = true;
  Video()->ShowRewardedVideo(AdPlacement{"Known", "Coins", 5});
  EXPECT_EQ(ads->calls, std::vector<std::string>{"ShowRewardedVideo Known"});

  EXPECT_EQ(Video()->GetPlacement("Known")->RewardAmount, 5);
  // An unknown name gives a result that tests false, so a caller must check it before reading the
  // reward.
  EXPECT_FALSE(Video()->GetPlacement("Nowhere"));
}

TEST_F(AdsTest, NotificationsReachTheSlotsAndTheEventsInOrder) {
  Boot();
  RewardedVideoService* v = Video();
  EXPECT_FALSE(v->RewardedVideoAvailability());
  ads->rewardedVideo.availabilityChanged.Raise(true);
  // The latest notification wins: true followed by false leaves the service reporting false.
  ads->rewardedVideo.availabilityChanged.Raise(false);
  EXPECT_FALSE(v->RewardedVideoAvailability());
  ads->rewardedVideo.availabilityChanged.Raise(true);
  EXPECT_TRUE(v->RewardedVideoAvailability());

  // The handlers write into one list, so the order across different notifications can be compared,
  // not just the count of each.
  std::vector<std::string> heard;
  v->onVideoAdsOpenedEvent().Add([&] { heard.push_back("opened"); });
  // The handler gets placement name, reward name and amount in that order, so the reward raised
  // below reads "Default/Revive/1".
  v->onVideoAdRewardedEvent().Add([&](const std::string& p, const std::string& r, int n) {
    heard.push_back(p + "/" + r + "/" + std::to_string(n));
  });
  v->onVideoAdShowFailedEvent().Add([&](const std::string& e) { heard.push_back("failed " + e); });
  v->onVideoAdsClosedEvent().Add([&] { heard.push_back("closed"); });

  ads->rewardedVideo.opened.Raise();
  ads->rewardedVideo.started.Raise();
  ads->rewardedVideo.ended.Raise();
  ads->rewardedVideo.rewarded.Raise({"Default", "Revive", 1});
  ads->rewardedVideo.clicked.Raise({"Default", "Revive", 1});
  ads->rewardedVideo.closed.Raise();
  // The error has a code and a text, and the service's handler receives the text alone, hence
  // "failed broken" without 520.
  ads->rewardedVideo.showFailed.Raise({520, "broken"});
  EXPECT_EQ(heard, (std::vector<std::string>{"opened", "Default/Revive/1", "closed", "failed broken"}));
  std::vector<std::string> names;
  // Cuts each record at its first space, which leaves the event name without parameters. A record
  // with no space is kept whole, because find then returns npos.
  for (auto& e : analytics->events) names.push_back(e.substr(0, e.find(' ')));
  // Seven notifications give four events. The three availability changes at the top of the test
  // add none, since the recording was last cleared in Boot.
  EXPECT_EQ(names,
            (std::vector<std::string>{"videoads_show", "videoads_finish", "videoads_click", "videoads_show_failed"}));
}

TEST_F(AdsTest, AFailingHandlerIsLoggedOnceAndLaterNotificationsStillArrive) {
  Boot();
  int later = 0, after = 0;
  // Added first on purpose: the handler that counts in "after" must come behind it in the list to
  // show that the exception cuts the call short.
  Video()->onVideoAdRewardedEvent().Add(
      [](const std::string&, const std::string&, int) { throw std::runtime_error("handler broke"); });
  Video()->onVideoAdRewardedEvent().Add([&](const std::string&, const std::string&, int) { ++after; });
  Video()->onVideoAdsClosedEvent().Add([&] { ++later; });
  LogCapture logs;
  ads->rewardedVideo.rewarded.Raise({"Default", "Revive", 1});
  ads->rewardedVideo.closed.Raise();
  // The exception is caught below Raise; otherwise it would leave the test body at the rewarded
  // notification, and closed would not be raised.
  EXPECT_EQ(logs.Count("Ads Analytics error: handler broke"), 1);
  EXPECT_EQ(after, 0) << "a failing handler stops the ones added after it, for that call";
  EXPECT_EQ(later, 1);
}

TEST_F(AdsTest, AfterTearDownNoHandlerIsCalled) {
  Boot();
  ObjRef<RewardedVideoService> v(Video());
  ObjRef<InterstitialAdService> i(Bootstrap::GetService<InterstitialAdService>());
  size_t before = ads->rewardedVideo.opened.size();
  // Guards the zero expected later: had nothing been subscribed in the first place, an empty list
  // would prove nothing.
  ASSERT_GT(before, 0u);
  Object::Destroy(v->gameObject());
  Object::Destroy(i->gameObject());
  // The frame lets the destruction take effect before the subscriber lists are counted.
  host.RunFrames(1);
  // The sizes are unsigned, so the sum is zero only when each of the five lists is empty.
  EXPECT_EQ(ads->rewardedVideo.opened.size() + ads->rewardedVideo.rewarded.size() + ads->rewardedVideo.closed.size() +
                ads->interstitial.ready.size() + ads->interstitial.closed.size(),
            0u);
  ads->rewardedVideo.opened.Raise();
  EXPECT_TRUE(analytics->events.empty());
}

TEST_F(AdsTest, InterstitialReportsEachStepAroundTheGameHandlers) {
  Boot();
  auto* inter = Bootstrap::GetService<InterstitialAdService>();
  std::vector<std::string> order;
  // The handler notes how many events exist when it runs. It finds 1, the request, so the game
  // hears "ready" before fullads_request_success is recorded.
  inter->onInterstitialAdReadyEvent().Add(
      [&] { order.push_back("game ready (" + std::to_string(analytics->events.size()) + " events)"); });
  // Here the order is the other way round: the newest event is already fullads_finish when the
  // handler runs. The cut at 14 keeps exactly that name and drops the parameters.
  inter->onInterstitialAdClosedEvent().Add(
      [&] { order.push_back("game closed after " + analytics->events.back().substr(0, 14)); });
  inter->onInterstitialAdShowFailedEvent().Add([&](const std::string& e) { order.push_back("failed " + e); });

  inter->LoadInterstitial();
  EXPECT_EQ(ads->calls, std::vector<std::string>{"LoadInterstitial"});
  ads->interstitial.ready.Raise();
  ads->interstitial.closed.Raise();
  // The error code picks the event: 509 is reported as fullads_show_notready and 520 as
  // fullads_show_failed. The game's failure handler hears both.
  ads->interstitial.showFailed.Raise({509, "none"});
  ads->interstitial.showFailed.Raise({520, "broken"});
  std::vector<std::string> names;
  for (auto& e : analytics->events) names.push_back(e.substr(0, e.find(' ')));
  EXPECT_EQ(names, (std::vector<std::string>{"fullads_request", "fullads_request_success", "fullads_finish",
                                             "fullads_show_notready", "fullads_show_failed"}));
  EXPECT_EQ(order, (std::vector<std::string>{"game ready (1 events)", "game closed after fullads_finish", "failed none",
                                             "failed broken"}));
  // No "type" on interstitial events.
  EXPECT_EQ(analytics->events[0], std::string("fullads_request") + kNullContext);

  // A show without a ready advert still goes to the network; the service reports nothing for it.
  analytics->events.clear();
  ads->calls.clear();
  inter->ShowInterstitial();
  EXPECT_EQ(ads->calls, std::vector<std::string>{"ShowInterstitial"});
  EXPECT_TRUE(analytics->events.empty());

  // Switched off and on again: each handler subscribed once.
  inter->SetEnabled(false);
  inter->SetEnabled(true);
  // Exactly one covers both mistakes: two would mean that switching off left the old subscription
  // behind, zero that switching on did not restore it.
  EXPECT_EQ(ads->interstitial.ready.size(), 1u);
}

TEST_F(AdsTest, MediationStartsOnceWithConsentAndTheFourUnitsAndPassesPauses) {
  // Consent is always given, whatever the configuration file says.
  std::filesystem::copy(std::string(TILTRUN_SOURCE_DIR) + "/assets/Resources", resourcesDir,
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  // Written into the test's own copy of the resources, so the source tree stays untouched. Consent
  // is false here to show that the "SetConsent true" expected below does not come from the file.
  Resource("admediator.json", R"({"appKeyAndroid": "1a2b3c4d5", "appKeyIos": "9e8f7a6b5", "consent": false})");
  Application::SetResourcesPath(resourcesDir);
  // Without this, a configuration already loaded from the other folder could be served from the
  // cache.
  engine::Resources::ClearCache();
  auto fresh = std::make_shared<FakeAds>();
  sdk::SetAds(fresh);
  // Boot is not used because it clears the recorded calls, and the start-up calls are what this
  // test reads.
  GameObject::Create("Bootstrap")->AddComponent<Bootstrap>();
  host.RunFrames(1);
  // The expected order depends on the build: a debug build makes four calls, with the adapter
  // switch before Init and the validation after it; otherwise there are two.
  std::vector<std::string> expected = {"SetConsent true"};
  if (Application::isDebugBuild()) expected.push_back("SetAdaptersDebug true");
  expected.push_back("Init 1a2b3c4d5 REWARDED_VIDEO INTERSTITIAL OFFERWALL BANNER");
  if (Application::isDebugBuild()) expected.push_back("ValidateIntegration");
  // Only the leading calls are compared, because other start-up calls such as TrackNetwork come
  // after them.
  std::vector<std::string> start(fresh->calls.begin(), fresh->calls.begin() + static_cast<long>(expected.size()));
  EXPECT_EQ(start, expected);

  // The rewarded video unit watches the network, so it knows when a video can load.
  EXPECT_NE(std::find(fresh->calls.begin(), fresh->calls.end(), "TrackNetwork"), fresh->calls.end());
  fresh->calls.clear();
  auto* mediation = Bootstrap::GetService<AdMediationService>();
  // The pause message is sent to the service by hand, once for each value, and must reach the SDK
  // unchanged and in order.
  mediation->OnApplicationPause(true);
  mediation->OnApplicationPause(false);
  EXPECT_EQ(fresh->calls, (std::vector<std::string>{"Pause true", "Pause false"}));
}

TEST_F(AdsTest, BannerLoadsAtTheBottomAndReportsClicks) {
  Boot();
  LogCapture logs;
  AdCtrl::Instance()->LoadBannerAds();
  EXPECT_TRUE(logs.Contains(LogLevel::Info, "LoadBanner BOTTOM"));
  // The bottom position named in the log reaches the SDK as the number 2.
  EXPECT_EQ(ads->calls, std::vector<std::string>{"LoadBanner 2"});
  ads->banner.clicked.Raise();
  EXPECT_TRUE(logs.Contains("BannerAdClickedEvent"));
  // Whole records are compared, so this also fixes that banner events carry no parameters.
  EXPECT_EQ(analytics->events, (std::vector<std::string>{"bannerads_show", "bannerads_click"}));
  AdCtrl::Instance()->HideBanner();
  AdCtrl::Instance()->ShowBanner();
  EXPECT_EQ(ads->calls.back(), "DisplayBanner");
}

TEST_F(AdsTest, AdCtrlRunsTheLatestRequestsActions) {
  Boot();
  AdCtrl* ctrl = AdCtrl::Instance();
  host.RunFrames(1);  // its handlers join on its first frame
  std::vector<std::string> ran;

  // No video: the failure action runs at once, inside the request.
  ctrl->ShowVideoAds([&] { ran.push_back("ok 0"); }, [&] { ran.push_back("fail 0"); });
  EXPECT_EQ(ran, std::vector<std::string>{"fail 0"});
  EXPECT_TRUE(ads->calls.empty());

  // A reward with no request since start-up runs the last actions; two requests: only the second.
  ads->rewardedVideo.availabilityChanged.Raise(true);
  ads->available = true;
  ran.clear();
  ctrl->ShowVideoAds([&] { ran.push_back("ok 1"); }, [&] { ran.push_back("fail 1"); });
  ctrl->ShowVideoAds([&] { ran.push_back("ok 2"); }, [&] { ran.push_back("fail 2"); });
  ads->rewardedVideo.rewarded.Raise({"Default", "Revive", 1});
  ads->rewardedVideo.rewarded.Raise({"Default", "Revive", 1});
  ads->rewardedVideo.closed.Raise();
  // The second request replaced both actions of the first, so "ok 1" never runs. A reward does not
  // use the action up, so two rewards run it twice, and the close that follows a reward adds no
  // failure.
  EXPECT_EQ(ran, (std::vector<std::string>{"ok 2", "ok 2"}));

  // Closed before its end: no reward, and the requester hears a failure.
  ran.clear();
  ctrl->ShowVideoAds([&] { ran.push_back("ok 3"); }, [&] { ran.push_back("fail 3"); });
  ads->rewardedVideo.closed.Raise();
  ctrl->ShowVideoAds([&] { ran.push_back("ok 4"); }, [&] { ran.push_back("fail 4"); });
  ads->rewardedVideo.showFailed.Raise({520, "broken"});
  // The earlier rewards must not count for request 3, or its close would pass as a success. A
  // failed show reports to the requester just as an early close does.
  EXPECT_EQ(ran, (std::vector<std::string>{"fail 3", "fail 4"}));

  // A closed interstitial loads the next one.
  ads->calls.clear();
  ads->interstitial.closed.Raise();
  EXPECT_EQ(ads->calls, std::vector<std::string>{"LoadInterstitial"});
}

// A stray reward (no request since start-up) grants nothing and leaves nothing behind: the next
// request's video, closed before its end, is still a failure and nothing else.
TEST_F(AdsTest, ARewardWithNoRequestEverMadeDoesNothing) {
  Boot();
  AdCtrl* ctrl = AdCtrl::Instance();
  // The facade's handlers join on this frame; without it the stray reward would reach nobody and
  // the test would pass for the wrong reason.
  host.RunFrames(1);
  ads->rewardedVideo.rewarded.Raise({"Default", "Revive", 1});
  ads->rewardedVideo.closed.Raise();
  EXPECT_TRUE(ads->calls.empty());

  ads->rewardedVideo.availabilityChanged.Raise(true);
  ads->available = true;
  std::vector<std::string> ran;
  ctrl->ShowVideoAds([&] { ran.push_back("ok"); }, [&] { ran.push_back("fail"); });
  ads->rewardedVideo.closed.Raise();
  EXPECT_EQ(ran, std::vector<std::string>{"fail"});
}

// The local network on the game clock: what each setting does to a rewarded video.
class LocalAdsTest : public testsupport::EngineTest {
 protected:
  struct Seen {
    std::vector<std::string> events;
    double rewardedAt = -1;
  };
  // Subscribes before Init so that the first availability change is not missed, waits for a video,
  // asks for it and lets the game clock run on for the given seconds. The result is the list of
  // notifications in the order they came.
  Seen Watch(sdk::LocalAdSettings s, double seconds) {
    auto local = std::make_shared<sdk::LocalAdMediation>(s);
    sdk::SetAds(local);
    Seen seen;
    auto& e = local->rewardedVideo;
    e.availabilityChanged.Add([&](bool a) { seen.events.push_back(a ? "available" : "unavailable"); });
    e.opened.Add([&] { seen.events.push_back("opened"); });
    e.started.Add([&] { seen.events.push_back("started"); });
    e.ended.Add([&] { seen.events.push_back("ended"); });
    e.rewarded.Add([&](const sdk::AdPlacementInfo& p) {
      seen.events.push_back("rewarded " + p.placementName);
      seen.rewardedAt = Time::timeAsDouble();
    });
    e.closed.Add([&] { seen.events.push_back("closed"); });
    e.showFailed.Add([&](const sdk::AdError& err) { seen.events.push_back("failed " + std::to_string(err.code)); });
    local->Init("key", {sdk::AdUnit::RewardedVideo});
    HeadlessHost host;
    // The wait is bounded because a network without fill never has a video. The show request is
    // made in that case too.
    host.RunUntil([&] { return local->IsRewardedVideoAvailable(); }, 600);
    local->ShowRewardedVideo();
    // Sixty frames make one second of game time, so 4 seconds are 240 frames.
    host.RunFrames(static_cast<int64_t>(seconds * 60));
    sdk::SetAds(nullptr);
    return seen;
  }
};

TEST_F(LocalAdsTest, FillFailureAndSkipShapeTheVideo) {
  sdk::LocalAdSettings base;
  base.videoSeconds = 2;
  base.closeAfter = 0.5;
  base.loadSeconds = 0.5;
  // Four seconds are enough for the next load to appear: 2 s of video, 0.5 s until the close and
  // 0.5 s of loading come to 3 s even when added end to end.
  Seen full = Watch(base, 4);
  EXPECT_EQ(full.events, (std::vector<std::string>{"available", "opened", "unavailable", "started", "ended",
                                                   "rewarded DefaultRewardedVideo", "closed", "available"}));

  sdk::LocalAdSettings failing = base;
  failing.showFails = true;
  // A failed show uses up the loaded video without opening it: no "opened", then the error, then a
  // new video.
  EXPECT_EQ(Watch(failing, 2).events,
            (std::vector<std::string>{"available", "unavailable", "failed 520", "available"}));

  sdk::LocalAdSettings skipped = base;
  // Leaving at 1 s of a 2 s video takes away both "ended" and "rewarded", while the close and the
  // next load still happen.
  skipped.skipAt = 1;
  Seen skip = Watch(skipped, 3);
  EXPECT_EQ(skip.events,
            (std::vector<std::string>{"available", "opened", "unavailable", "started", "closed", "available"}));

  sdk::LocalAdSettings empty = base;
  empty.fill = false;
  EXPECT_EQ(Watch(empty, 3).events, std::vector<std::string>{"failed 509"});
}

TEST_F(LocalAdsTest, SettingsFileErrorsNameTheProblemAndKeepTheDefaults) {
  struct Case {
    const char* text;
    bool ok;
  };
  // One valid text, then four kinds of refusal: broken syntax, a value of the wrong type, a
  // duration of zero, and a document that is not an object.
  for (Case c : {Case{R"({"fill": false, "videoSeconds": 3})", true}, Case{"{fill", false},
                 Case{R"({"fill": "no"})", false}, Case{R"({"videoSeconds": 0})", false}, Case{"[]", false}}) {
    sdk::LocalAdSettings s;
    std::string error;
    EXPECT_EQ(sdk::ParseAdSettings(c.text, &s, &error), c.ok) << c.text;
    if (c.ok) {
      EXPECT_FALSE(s.fill);
      EXPECT_EQ(s.videoSeconds, 3);
    } else {
      // A refused text leaves the settings as constructed, with fill still true, and the error
      // names the settings file.
      EXPECT_TRUE(s.fill) << c.text;
      EXPECT_NE(error.find("ads.json"), std::string::npos) << error;
    }
  }
}

}  // namespace
