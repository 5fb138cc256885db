/*
 * Runs the game's start-up on a headless host and checks the path from the first scene to the song
 * list, the run's timeline, the object pool and the loaders. Frames advance when a test calls
 * RunFrames, while messages sent through Send reach their handlers before the call returns. The
 * timeline tests hand notes to MusicCtrl, send InitScene so that TimeCtrl takes them, and then
 * step the clock directly or tap through the host's pointer. Launch, TimeCtrl, MusicCtrl and
 * ObjectPool are shared instances that the tests read after a few start-up frames have set them
 * up.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/host/HeadlessHost.h"
#include "engine/input/Input.h"
#include "engine/io/Prefs.h"
#include "engine/physics/Rigidbody.h"
#include "game/base/CoDelegator.h"
#include "game/base/LocalAssetMgr.h"
#include "game/base/ObjectPool.h"
#include "game/data/LocalSave.h"
#include "game/flow/GameStateCtrl.h"
#include "game/flow/Launch.h"
#include "game/songs/MusicCtrl.h"
#include "game/songs/TimeCtrl.h"
#include "game/ui/UIIngame.h"
#include "game/ui/UIRootTwoD.h"
#include "game/ui/WindowMgr.h"
#include "tests/support/GameFixture.h"
#include "tests/support/SilentClip.h"

using namespace engine;

namespace {

class StartupTest : public testsupport::GameTest {};

TEST_F(StartupTest, FirstSceneReachesTheSongList) {
  HeadlessHost host;
  // The splash shows from the first frame, over the song list while it fades in.
  host.RunFrames(1);
  ASSERT_NE(GameObject::Find("FirstUI"), nullptr);
  host.RunFrames(4);
  EXPECT_NE(GameObject::Find("FirstUI"), nullptr);
  ASSERT_TRUE(Launch::HasInstance());
  EXPECT_TRUE(Launch::Instance()->init);
  EXPECT_EQ(GameStateCtrl::Instance()->gamePhase(), GamePhase::None);
  EXPECT_TRUE(WindowMgr::Instance().IsOpen("UIMain"));
  // Hold and fade are in seconds and 60 frames make one, with two frames to spare for the splash
  // object to go.
  host.RunFrames(60 * (UIRootTwoD::kSplashHold + UIRootTwoD::kSplashFade) + 2);
  EXPECT_EQ(GameObject::Find("FirstUI"), nullptr);  // then it goes
  EXPECT_NE(Launch::Instance()->gameObject()->GetComponent<CoDelegator>(), nullptr);
  EXPECT_EQ(Application::targetFrameRate(), 60);
}

TEST_F(StartupTest, ContinueGamePlayReachesLaunchInitScene) {
  HeadlessHost host;
  host.RunFrames(3);
  // Both flags are raised first so that clearing them can be seen. No frame runs after the send:
  // the handler has done its work by the time SendMsg returns.
  Launch::Instance()->isLose = Launch::Instance()->isWin = true;
  Send::SendMsg(SendType::ContinueGamePlay);
  EXPECT_FALSE(Launch::Instance()->isLose);
  EXPECT_FALSE(Launch::Instance()->isWin);
}

TEST_F(StartupTest, SingletonDuplicateRemovesItselfWithTheWarning) {
  HeadlessHost host;
  host.RunFrames(1);
  TimeCtrl* first = TimeCtrl::Instance();
  LogCapture logs;
  GameObject* dup = GameObject::Create("second");
  dup->AddComponent<TimeCtrl>();
  EXPECT_TRUE(logs.Contains(LogLevel::Warning, "has instance destory TimeCtrl"));
  // The warning comes at once, but the object goes only during the next frame. dup would then
  // point at nothing, so the check uses a reference that turns false when its object is destroyed.
  ObjRef<GameObject> ref(dup);
  host.RunFrames(1);
  EXPECT_FALSE(ref);
  EXPECT_EQ(TimeCtrl::Instance(), first);
}

// A second object of a singleton type stops in its Awake: only the first one sets itself up.
struct Counted : SingletonMonoBehavior<Counted> {
  static inline int setUps = 0;
  void Awake() override {
    // CheckInstance is false for a second object. Whatever must happen once belongs after this
    // line; without the early return setUps would reach 2.
    if (!CheckInstance()) return;
    ++setUps;
  }
};

TEST_F(StartupTest, ASingletonDuplicateDoesNotSetItselfUp) {
  Counted::setUps = 0;
  GameObject::Create("first")->AddComponent<Counted>();
  GameObject::Create("second")->AddComponent<Counted>();
  EXPECT_EQ(Counted::setUps, 1);
  EXPECT_EQ(Counted::Instance()->gameObject()->name, "first");
}

// The game reports one finger only, from its first scene on.
TEST_F(StartupTest, TheGameTakesOneFingerOnly) {
  SceneManager::Reset();
  // Switched on first, so the false found below can come only from loading scene 0.
  Input::SetMultiTouchEnabled(true);
  ASSERT_TRUE(SceneManager::LoadSceneNow(0));
  EXPECT_FALSE(Input::multiTouchEnabled());
}

TEST_F(StartupTest, InstanceWithNoObjectCreatesOneNamedAfterTheType) {
  SceneManager::Reset();
  struct Probe : SingletonMonoBehavior<Probe> {};
  Probe* p = Probe::Instance();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->gameObject()->name, "Probe");
  EXPECT_EQ(Probe::Instance(), p);
}

// The timeline and the tap that starts a run.
class TimelineTest : public testsupport::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    host.RunFrames(3);  // start-up done
    // A song of 0.1 s makes the progress bar easy to work out: each step of 0.02 s adds a fifth.
    MusicCtrl::Instance()->OnLoadSongComplete(testsupport::SilentClip(0.1));
  }
  void SetNotes(std::vector<float> times) {
    auto list = std::make_shared<NoteList>();
    for (float t : times) list->push_back(NoteData{t});
    // The list has to be in MusicCtrl before the message goes out, since it is taken while the
    // message is handled.
    MusicCtrl::Instance()->noteDatas = list;
    Send::SendMsg(SendType::InitScene);  // TimeCtrl takes the list, phase Ready
  }
  // Moves the clock without running frames. One step is 0.02 s: 8 steps give 0.16 s and 50 give 1
  // s.
  void Steps(int n) {
    for (int i = 0; i < n; ++i) Launch::StepTimeline();
  }
  HeadlessHost host;
};

TEST_F(TimelineTest, OneNotePerStepStopsAtTheLastAndTheBarStopsAtTheEnd) {
  SetNotes({0.0f, 0.02f, 0.02f, 0.04f});
  GameStateCtrl::Instance()->SetPhase(GamePhase::Phase1);
  EXPECT_EQ(TimeCtrl::Instance()->noteDatas, MusicCtrl::Instance()->noteDatas);  // shared, not copied
  UIIngame* ui = UIIngame::Instance();
  ASSERT_NE(ui, nullptr);
  std::vector<int> index;
  std::vector<float> bar;
  for (int i = 0; i < 8; ++i) {
    // The index starts at 0 and moves by at most one note per step, even when two notes share a
    // time: 1, 2, 3, and then it stays at 3, the last of four.
    Steps(1);
    index.push_back(TimeCtrl::Instance()->indexSong);
    bar.push_back(ui->barValue);
  }
  // Two notes at 0.02 are passed on consecutive steps; the index never passes the last note.
  EXPECT_EQ(index, (std::vector<int>{1, 2, 3, 3, 3, 3, 3, 3}));
  EXPECT_FLOAT_EQ(TimeCtrl::Instance()->curTimeMusic, 0.16f);
  EXPECT_FLOAT_EQ(bar[4], 1.0f);  // 0.1 s of a 0.1 s song
  EXPECT_FLOAT_EQ(bar[7], 1.0f);  // past the end: left where it was
}

TEST_F(TimelineTest, StandsStillOutsideTheGameAndWithNoNotesStillRuns) {
  SetNotes({});
  Steps(5);  // Ready: not in game
  EXPECT_EQ(TimeCtrl::Instance()->curTimeMusic, 0.0f);
  GameStateCtrl::Instance()->SetPhase(GamePhase::Phase1);
  Steps(50);
  EXPECT_FLOAT_EQ(TimeCtrl::Instance()->curTimeMusic, 1.0f);
  EXPECT_EQ(TimeCtrl::Instance()->indexSong, 0);
  // Revive stops the clock without resetting it: five more steps leave it at 1 s.
  GameStateCtrl::Instance()->SetPhase(GamePhase::Revive);
  Steps(5);
  EXPECT_FLOAT_EQ(TimeCtrl::Instance()->curTimeMusic, 1.0f);
}

TEST_F(TimelineTest, ATapStartsTheRunOnlyInReadyAndOnlyOnce) {
  SetNotes({1.0f});
  MusicCtrl::Instance()->OnLoadSongComplete(testsupport::SilentClip(30.0));  // still playing when checked
  EXPECT_FALSE(MusicCtrl::Instance()->musicSoure->isPlaying());
  int phase1 = 0;
  // The bus is given a pointer to this local object, so the handler is unregistered at the end,
  // before the object goes out of scope.
  struct Counter {
    int* n;
    void On(const ObjArray&) { ++*n; }
  } counter{&phase1};
  Send::RegisterMsg(SendType::Phase1, {&counter, &Counter::On});
  for (GamePhase p : {GamePhase::None, GamePhase::Revive, GamePhase::GameOver}) {
    GameStateCtrl::Instance()->SetPhase(p);
    host.pointer().Press({10, 10});
    host.RunFrames(3);
    host.pointer().Release();
    host.RunFrames(3);
    EXPECT_EQ(phase1, 0) << static_cast<int>(p);
  }
  GameStateCtrl::Instance()->SetPhase(GamePhase::Ready);
  // Tap on each of six frames in a row: one of them has no fixed step, and the tap still counts.
  for (int f = 0; f < 6; ++f) {
    host.pointer().Press({10, 10});
    host.RunFrames(1);
    host.pointer().Release();
    host.RunFrames(1);
  }
  // The first tap moves the phase out of Ready, so the other five find nothing to start.
  EXPECT_EQ(phase1, 1);
  EXPECT_EQ(GameStateCtrl::Instance()->gamePhase(), GamePhase::Phase1);
  EXPECT_TRUE(MusicCtrl::Instance()->musicSoure->isPlaying());
  Send::UnregisterMsg(SendType::Phase1, {&counter, &Counter::On});
}

TEST_F(TimelineTest, EveryFrameOfTheCycleCatchesATap) {
  for (int offset = 0; offset < 6; ++offset) {
    // A run made ready: the phase, and the tutorial back for its first tap.
    GameStateCtrl::Instance()->SetPhase(GamePhase::Ready);
    UIIngame::Instance()->ActiveTut();
    host.RunFrames(offset + 1);
    host.pointer().Press({5, 5});
    host.RunFrames(1);
    host.pointer().Release();
    host.RunFrames(1);
    EXPECT_EQ(GameStateCtrl::Instance()->gamePhase(), GamePhase::Phase1) << "offset " << offset;
  }
}

// The pool and the asset loader.
class PoolTest : public testsupport::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // The host is gone when SetUp returns; the pool it brought up stays and is what the tests use.
    HeadlessHost host;
    host.RunFrames(2);
  }
};

TEST_F(PoolTest, ReuseIsFirstInFirstOutAndTemplatesLoadOnce) {
  ObjectPool* pool = ObjectPool::Instance.get();
  ASSERT_NE(pool, nullptr);
  size_t loadsBefore = pool->templateLoads();  // the menu character is pooled already
  GameObject* a = pool->GetObj("Effect/effcoin");
  GameObject* b = pool->GetObj("Effect/effcoin");
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  // The object's name is the key it is filed under when it is reclaimed, so renaming a pooled
  // object would make it answer to another request.
  EXPECT_EQ(a->name, "Effect/effcoin");
  EXPECT_EQ(b->name, "Effect/effcoin");
  EXPECT_EQ(pool->templateLoads(), loadsBefore + 1);
  a->transform()->SetParent(nullptr);
  pool->Reclaim(a);
  pool->Reclaim(b);
  EXPECT_EQ(pool->GetObj("Effect/effcoin"), a);
  GameObject* again = pool->GetObj("Effect/effcoin");
  EXPECT_EQ(again, b);
  EXPECT_FALSE(again->activeSelf());
  EXPECT_EQ(again->transform()->parent(), pool->transform());
  // A name never requested: reclaiming files it, and the next request reuses it.
  GameObject* stray = GameObject::Create("Custom/thing");
  pool->Reclaim(stray);
  EXPECT_EQ(pool->GetObj("Custom/thing"), stray);
}

TEST_F(PoolTest, AutoObjectsAreFreeOnceSwitchedOffAndFailedTemplatesAreCached) {
  ObjectPool* pool = ObjectPool::Instance.get();
  // GetObjAuto needs no Reclaim: an object counts as free whenever it is inactive. It is handed
  // out switched off, so until the caller activates it the next request gets the same one.
  GameObject* x = pool->GetObjAuto("Effect/effcoin");
  ASSERT_NE(x, nullptr);
  EXPECT_FALSE(x->activeSelf());
  EXPECT_EQ(pool->GetObjAuto("Effect/effcoin"), x);
  x->SetActive(true);
  GameObject* y = pool->GetObjAuto("Effect/effcoin");
  EXPECT_NE(y, x);
  // A switched-off object comes back at rest.
  auto* body = x->AddComponent<Rigidbody>();
  body->velocity = Vec3(3, 0, 1);
  x->SetActive(false);
  EXPECT_EQ(pool->GetObjAuto("Effect/effcoin"), x);
  EXPECT_EQ(body->velocity, Vec3(0));
  LogCapture logs;
  EXPECT_EQ(pool->GetObj("Obstacle/nothing"), nullptr);
  // The failure itself is remembered, so the second request returns null without another log line.
  EXPECT_EQ(pool->GetObj("Obstacle/nothing"), nullptr);
  EXPECT_EQ(logs.Count("Failed Load_UIPrefab from Prefab/Obstacle/nothing"), 1);
}

TEST_F(PoolTest, SpritesAreCachedByPackSlashName) {
  ObjectPool* pool = ObjectPool::Instance.get();
  LogCapture logs;
  EXPECT_EQ(pool->GetSprite("main", "nothing"), nullptr);
  EXPECT_EQ(pool->GetSprite("main", "nothing"), nullptr);
  EXPECT_EQ(logs.Count("Load_UISprite: sprite = Atlas/main/nothing, failed!"), 1);
  EXPECT_TRUE(pool->spriteDic.count("main/nothing"));
}

TEST_F(PoolTest, EveryLoaderSaysWhatFailedWithItsFullPath) {
  LogCapture logs;
  auto& m = LocalAssetMgr::Instance();
  bool called = false;
  // The callback runs even when the load fails, with null, and it runs before Load_RefData
  // returns, which the check of called right after it relies on.
  m.Load_RefData("nothing", [&](std::shared_ptr<const TextAsset> t) {
    called = true;
    EXPECT_EQ(t, nullptr);
  });
  EXPECT_TRUE(called);
  EXPECT_EQ(m.Load_UI("UINothing"), nullptr);
  EXPECT_EQ(m.Load_UIPrefab("nothing"), nullptr);
  EXPECT_EQ(m.Load_Prefab("nothing"), nullptr);
  EXPECT_EQ(m.Load_Material("nothing"), nullptr);
  EXPECT_EQ(m.Load_UISprite("pack", "nothing"), nullptr);
  // Each loader adds its own folder, and Load_UI a prefix as well: UINothing becomes
  // UI/UI_UINothing.
  for (const char* line :
       {"Failed Load_RefData from refdata/nothing", "Failed UIPrb_Local from UI/UI_UINothing",
        "Failed Load_UIPrefab from UI/Prefab/nothing", "Failed Load_UIPrefab from Prefab/nothing",
        "Failed Load_Material from Materials/nothing", "Load_UISprite: sprite = Atlas/pack/nothing, failed!"})
    EXPECT_TRUE(logs.Contains(LogLevel::Error, line)) << line;
}

TEST_F(PoolTest, LocalSaveSwitchesAndDefaults) {
  EXPECT_FALSE(LocalSave::GetBool("absent", false));
  EXPECT_TRUE(LocalSave::GetBool("absent", true));
  LocalSave::SetInt("VIBRATE", 2);
  EXPECT_FALSE(LocalSave::GetBool("VIBRATE", true));  // on exactly when it equals 1
  LocalSave::SetBool("VIBRATE", true);
  EXPECT_EQ(LocalSave::GetInt("VIBRATE", 0), 1);
  // A number used as key is stored under its decimal text, so 42 and "42" name the same entry.
  LocalSave::SetInt(42, 7);
  EXPECT_EQ(LocalSave::GetInt("42", 0), 7);
}

}  // namespace
