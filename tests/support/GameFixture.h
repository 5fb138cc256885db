#pragma once
// A clean engine with the game's own resources and the first scene loaded.
#include "engine/core/BuildPaths.h"
#include "engine/core/Scene.h"
#include "game/base/Send.h"
#include "game/services/core/DoOnMainThread.h"
#include "game/songs/CatalogUrl.h"
#include "game/ui/WindowMgr.h"
#include "sdk/ads/AdMediation.h"
#include "sdk/analytics/AnalyticsBackend.h"
#include "sdk/attribution/AttributionSdk.h"
#include "sdk/cloud/CloudSdk.h"
#include "tests/support/EngineFixture.h"

namespace testsupport {

class GameTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::Application::SetResourcesPath(std::string(TILTRUN_SOURCE_DIR) + "/assets/Resources");
#ifdef TILTRUN_PACKAGE_DIR
    engine::Application::SetPackagedAssetsPath(TILTRUN_PACKAGE_DIR);
#endif
    ResetGame();
    // The shipped song table links to a local song server; whatever listens there must not reach
    // a test. Its songs come from a folder that does not exist, so the menu music fails at once.
    SetCatalogUrl("file://" + dataDir + "/no-catalog");
    engine::SceneManager::SetBuildScenes({"Scenes/Menu", "Scenes/Run"});
    ASSERT_TRUE(engine::SceneManager::LoadSceneNow(0));
  }
  void TearDown() override {
    EngineTest::TearDown();
    ResetGame();
    SetCatalogUrl("");
  }
  static void ResetGame() {
    // Plain singletons live for the process; tests start them afresh.
    WindowMgr::Instance().allList.clear();
    WindowMgr::Instance().openList.clear();
    Send::Instance().broadcastTable.clear();
    // The outside SDKs are process-wide: each test gets fresh local ones for its data folder.
    sdk::SetAds(nullptr);
    sdk::SetAnalytics(nullptr);
    sdk::SetCloud(nullptr);
    sdk::SetRemoteConfig(nullptr);
    sdk::SetMessaging(nullptr);
    sdk::SetAttribution(nullptr);
    DoOnMainThread::DropAll();
  }
};

}  // namespace testsupport
