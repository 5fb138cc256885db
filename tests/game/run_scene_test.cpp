#include <gtest/gtest.h>

#include <set>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "game/base/ObjectPool.h"
#include "game/data/LocalSave.h"
#include "game/run/GameConfig.h"
#include "game/run/ResourceManager.h"
#include "game/run/RunMath.h"
#include "game/run/RunSounds.h"
#include "game/run/behaviours/EfxProxy.h"
#include "game/songs/MusicCtrl.h"
#include "game/songs/TimeCtrl.h"
#include "game/ui/Stars.h"
#include "game/ui/UIIngame.h"
#include "game/ui/UIRevive.h"
#include "game/ui/UIWin.h"
#include "game/ui/WindowMgr.h"
#include "tests/game/RunFixture.h"

using namespace engine;
using testsupport::EvenNotes;
using testsupport::NotesAt;

namespace {

class RunSceneTest : public testsupport::RunTest {};

TEST_F(RunSceneTest, PlacementFollowsTheNotesAndTheStretchRules) {
  Start(120, EvenNotes(2.0f, 119.5f, 0.8f));
  float L = player->pathCreator->length();
  ASSERT_GT(L, GameConfig::DIS_DOWN2 + 300);
  EXPECT_FLOAT_EQ(player->distanceReal, StartDistance(L, 120));
  const NoteList& notes = *TimeCtrl::Instance()->noteDatas;
  ASSERT_EQ(player->_listObs.size(), notes.size() - 2);  // first and last notes get none
  const auto& names = ResourceManager::Instance()->_obstacles;
  ASSERT_GE(names.size(), 12u);
  for (size_t j = 0; j < player->_listObs.size(); ++j) {
    const Obs& o = player->_listObs[j];
    float t = notes[j + 1].timeAppear;
    int k = SectionAt(player->_times, t);
    ASSERT_GE(k, 0);
    EXPECT_NEAR(o._dst, DistanceInSection(player->_roads, player->_times, k, t), 1e-3f);
    ASSERT_GE(o._template, 0);
    ASSERT_LT(static_cast<size_t>(o._template), names.size());
    std::string name = "Obstacle/" + names[static_cast<size_t>(o._template)];
    EXPECT_EQ(o._pos, player->pathCreator->GetPointAtDistance(o._dst, player->endOfPathInstruction));
    if (InCameraCutBand(o._dst)) {
      EXPECT_TRUE(name == "Obstacle/block_left" || name == "Obstacle/block_right") << o._dst;
    } else if (k == 1 || k == 3) {
      EXPECT_EQ(name, "Obstacle/" + names.back());
    }
    if (j > 0) {
      // 0.8 s apart: 20 units at normal speed, 32 between two notes of the same fast section.
      bool sameFast = (k == 1 || k == 3) && SectionAt(player->_times, notes[j].timeAppear) == k;
      EXPECT_GE(o._dst - player->_listObs[j - 1]._dst, sameFast ? 32.0f - 1e-2f : 20.0f - 1e-2f);
    }
    // The first 15 are made and on; the others are records until the vehicle comes near.
    EXPECT_EQ(static_cast<bool>(o._objObs), j < 15) << j;
    if (o._objObs) {
      EXPECT_TRUE(o._objObs->activeSelf());
      EXPECT_EQ(o._objObs->name, name);
      EXPECT_EQ(o._objObs->transform()->parent(), player->parentObstacle.get());
      EXPECT_LT(glm::length(o._objObs->transform()->position() - o._pos), 1e-3f);
    }
  }
  EXPECT_EQ(player->speed, 0.0f);
}

// A long song costs records, not objects: while the bot drives, only the obstacles near the
// vehicle exist, each made at its place before the vehicle reaches it, and those passed go.
TEST_F(RunSceneTest, ObstaclesAreMadeAsTheVehicleNearsThemAndGoOncePassed) {
  Start(300, EvenNotes(0.5f, 299.5f, 0.8f));
  ASSERT_GT(player->_listObs.size(), 300u);
  RunBot bot(host.pointer(), BotMode::pass);
  host.EveryFrame([&bot] { bot.Step(); });
  Tap();
  int most = 0;
  size_t reached = 0;
  std::set<size_t> metOn;
  for (int f = 0; f < 60 * 90 && player->countLose == 0; ++f) {
    host.RunFrames(1);
    most = std::max(most, player->parentObstacle->childCount());
    for (size_t j = 0; j < player->_listObs.size(); ++j) {
      const Obs& o = player->_listObs[j];
      if (std::fabs(o._dst - player->distanceTravelled) < 2 && o._objObs && o._objObs->activeSelf()) metOn.insert(j);
      if (o._dst < player->distanceTravelled - 2) reached = std::max(reached, j + 1);
    }
  }
  EXPECT_EQ(player->countLose, 0);
  ASSERT_GT(reached, 60u);
  for (size_t j = 0; j < reached; ++j) EXPECT_TRUE(metOn.count(j)) << "the vehicle reached obstacle " << j << " unmade";
  EXPECT_LE(most, 40);
  // Well behind the vehicle nothing is left.
  for (size_t j = 0; j + 20 < reached; ++j) EXPECT_FALSE(player->_listObs[j]._objObs) << j;
}

TEST_F(RunSceneTest, TwoNotesGiveNoObstaclesAndReplayPlacesAnew) {
  Start(120, NotesAt({1, 2}));
  EXPECT_TRUE(player->_listObs.empty());
  EXPECT_EQ(player->parentObstacle->childCount(), 0);
  // Both controllers hold the note list, so both must point to the new one before the replay, or
  // they would disagree about the song.
  MusicCtrl::Instance()->noteDatas = EvenNotes(1, 100, 1);
  TimeCtrl::Instance()->noteDatas = MusicCtrl::Instance()->noteDatas;
  // A stale crash count, so that the zero expected below proves the reset cleared it.
  player->countLose = 1;
  GameManager::Instance()->ResetGame();
  GameManager::Instance()->GameReady();
  EXPECT_EQ(player->countLose, 0);
  // Notes at 1 to 100 s make 100; without the first and the last, 98 obstacles remain.
  EXPECT_EQ(player->_listObs.size(), 98u);
  EXPECT_EQ(phase(), GamePhase::Ready);
  EXPECT_TRUE(UIIngame::Instance()->tutShown);
}

// The template roles need ten templates; a scene with fewer is refused, not read out of bounds.
TEST_F(RunSceneTest, ASceneWithFewerThanTenObstacleTemplatesIsRefusedWithAnError) {
  Start(120, EvenNotes(0.5f, 119.5f, 0.8f));
  const std::vector<std::string> all = ResourceManager::Instance()->_obstacles;
  // 9 and 10 sit on either side of the limit: 9 is refused, 10 accepted. Each round cuts from the
  // full copy, so the order of the counts doesn't matter.
  for (size_t count : {size_t{0}, size_t{5}, size_t{9}, size_t{10}}) {
    SCOPED_TRACE(count);
    ResourceManager::Instance()->_obstacles.assign(all.begin(), all.begin() + static_cast<long>(count));
    LogCapture logs;
    GameManager::Instance()->ResetGame();
    GameManager::Instance()->GameReady();
    bool refused = count < 10;
    EXPECT_EQ(logs.Contains(LogLevel::Error, "obstacle templates"), refused);
    EXPECT_EQ(player->_listObs.empty(), refused);
    // A refusal leaves no run half started: the phase falls back to None and the main window
    // opens.
    EXPECT_EQ(phase(), refused ? GamePhase::None : GamePhase::Ready);
    EXPECT_EQ(WindowMgr::Instance().IsOpen("UIMain"), refused);
  }
  // The loop uses EXPECT, which doesn't leave the test on failure, so this restore is still
  // reached.
  ResourceManager::Instance()->_obstacles = all;
}

// A pooled effect wrapped in a proxy goes back to the pool as soon as its particles have stopped.
TEST_F(RunSceneTest, APooledEffectReturnsToThePoolWhenItsParticlesStop) {
  Start(120, NotesAt({1, 2}));
  GameObject* eff = ObjectPool::Instance->GetObj("Effect/effcollision");
  ASSERT_NE(eff, nullptr);
  // Wrapping the effect is enough to switch it on and emit: particles are counted below before any
  // frame has run.
  DieEfxProxy proxy(eff, {0, 1, 0});
  EXPECT_TRUE(eff->activeSelf());
  auto* ps = eff->GetComponent<ParticleSystem>();
  ASSERT_NE(ps, nullptr);
  EXPECT_GT(ps->particleCount(), 0);
  ASSERT_TRUE(host.RunUntil([&] { return !eff->activeSelf(); }, 120)) << "the effect never went back";
  EXPECT_EQ(eff->transform()->parent(), ObjectPool::Instance->transform());
  // The pool hands the same object out again.
  EXPECT_EQ(ObjectPool::Instance->GetObj("Effect/effcollision"), eff);
}

// A crash throws sparks from the pool and, with vibration on, shakes the camera briefly.
TEST_F(RunSceneTest, ACrashThrowsPooledSparksAndShakesTheCameraOnlyWithVibrationOn) {
  for (bool vibrate : {true, false}) {
    SCOPED_TRACE(vibrate);
    LocalSave::SetBool("VIBRATE", vibrate);
    Start(120, EvenNotes(0.5f, 119.5f, 0.8f));
    Tap();
    Transform* cam = GameObject::FindWithTag("MainCamera")->transform();
    // Local to the camera's parent, so the car's own movement doesn't count as shaking.
    Vec3 rest = cam->localPosition();
    player->Dead();
    float moved = 0;
    bool sparks = false;
    for (int i = 0; i < 30; ++i) {
      host.RunFrames(1);
      // The largest offset over half a second is kept, because by the last frame the camera is
      // back at rest and a single look would miss the shake.
      moved = std::max(moved, glm::length(cam->localPosition() - rest));
      for (ParticleSystem* ps : ParticleSystem::Active()) sparks |= ps->gameObject()->name == "Effect/effcollision";
    }
    EXPECT_TRUE(sparks);
    EXPECT_EQ(moved > 0.05f, vibrate);
    EXPECT_EQ(cam->localPosition(), rest);  // back where it was
  }
  // The last round left the switch off in the save.
  LocalSave::SetBool("VIBRATE", true);
}

// The first moments after the tap are the player's to get ready: no obstacle stands on a note of
// the first 1.5 s. A crash still clears the obstacles of the notes up to four past the timeline's.
TEST_F(RunSceneTest, NoObstacleStandsInTheFirstMomentsAfterTheTap) {
  Start(60, NotesAt({0.2f, 0.9f, 1.4f, 1.6f, 2.4f, 3.2f, 4.0f, 4.8f, 5.6f, 6.4f, 7.2f, 8.0f, 8.8f, 9.6f, 58.0f}));
  const NoteList& notes = *TimeCtrl::Instance()->noteDatas;
  ASSERT_EQ(player->_listObs.size(), notes.size() - 4);  // none on 0.2, 0.9, 1.4 nor on the last note
  EXPECT_NEAR(player->_listObs.front()._dst, player->distanceReal + 1.6f * GameConfig::SPEED, 1e-2f);
  Tap();
  std::vector<ObjRef<GameObject>> objs;
  for (auto& o : player->_listObs) objs.push_back(o._objObs);
  TimeCtrl::Instance()->indexSong = 5;
  player->Dead();
  // Notes 3 to 9 (1.6 s to 6.4 s) lose theirs: list positions 0 to 6.
  ASSERT_EQ(player->_listObs.size(), objs.size() - 7);
  EXPECT_EQ(player->_listObs.front()._objObs, objs[7]);
}

TEST_F(RunSceneTest, FirstCrashClearsAroundItAndOffersTheReviveSecondEndsTheRun) {
  Start(120, EvenNotes(2.0f, 119.5f, 0.8f));
  Tap();
  ASSERT_EQ(phase(), GamePhase::Phase1);
  size_t before = player->_listObs.size();
  std::vector<ObjRef<GameObject>> objs;
  for (auto& o : player->_listObs) objs.push_back(o._objObs);
  const float dst14 = player->_listObs[14]._dst;
  TimeCtrl::Instance()->indexSong = 10;
  player->Dead();
  EXPECT_EQ(player->countLose, 1);
  EXPECT_EQ(player->speed, 0.0f);
  EXPECT_FALSE(MusicCtrl::Instance()->musicSoure->isPlaying());
  EXPECT_EQ(phase(), GamePhase::Revive);
  EXPECT_TRUE(WindowMgr::Instance().IsOpen("UIRevive"));
  EXPECT_EQ(player->_listObs.size(), before - 14);
  EXPECT_EQ(player->_listObs.front()._dst, dst14);
  EXPECT_EQ(player->_listObs.front()._objObs, objs[14]);
  // Those kept are on, made where the obstacle window reaches; beyond it some are not made yet.
  for (const Obs& o : player->_listObs) {
    if (ObsInWindow(o._dst, player->distanceTravelled)) {
      EXPECT_TRUE(o._objObs) << o._dst;
    }
    if (o._objObs) {
      EXPECT_TRUE(o._objObs->activeSelf()) << o._dst;
    }
  }
  EXPECT_FALSE(player->_listObs.back()._objObs);
  host.RunFrames(1);
  for (size_t j = 0; j < 14; ++j) EXPECT_FALSE(objs[j]) << j;
  // Accepting continues at the timeline's time.
  TimeCtrl::Instance()->curTimeMusic = 12.5f;
  UIRevive::Instance()->OnRewarded();
  EXPECT_EQ(phase(), GamePhase::Phase1);
  EXPECT_NEAR(MusicCtrl::Instance()->musicSoure->time(), 12.5f, 1e-3f);
  EXPECT_TRUE(MusicCtrl::Instance()->musicSoure->isPlaying());
  EXPECT_EQ(player->speed, GameConfig::SPEED);
  player->Dead();
  EXPECT_EQ(phase(), GamePhase::GameOver);
  EXPECT_TRUE(WindowMgr::Instance().IsOpen("UIWin"));
  EXPECT_FALSE(WindowMgr::Instance().IsOpen("UIRevive"));
  EXPECT_EQ(WindowMgr::Instance().uiType, UIType::Win);
  EXPECT_TRUE(player->_listObs.empty());
}

TEST_F(RunSceneTest, ReviveInsideAFastSectionContinuesFast) {
  Start(120, NotesAt({1, 2}));
  Tap();
  // Three units short of the speed-up: at 25 units a second the car gets there in about 0.12 s,
  // well within the 30 frames.
  player->distanceTravelled = GameConfig::DIS_UP1 - 3;
  host.RunFrames(30);  // drives over the speed-up volume
  EXPECT_TRUE(player->isSpeedFast);
  EXPECT_EQ(player->speed, GameConfig::SPEED_FAST);
  player->Dead();
  UIRevive::Instance()->OnRewarded();
  // The car stands past the speed-up volume and won't cross it again, so the revive itself has to
  // bring back the fast speed.
  EXPECT_EQ(player->speed, 40.0f);
  host.RunFrames(15);
  EXPECT_EQ(player->speed, 40.0f);
}

// The fast sections look fast: the camera's view widens over 0.4 s and narrows again after.
TEST_F(RunSceneTest, TheViewWidensInAFastSectionAndNarrowsAfterIt) {
  Start(120, NotesAt({1, 2}));
  Tap();
  Camera* cam = GameObject::FindWithTag("MainCamera")->GetComponent<Camera>();
  ASSERT_NE(cam, nullptr);
  const float normal = cam->fieldOfView;
  player->distanceTravelled = GameConfig::DIS_UP1 - 3;
  // The car needs about 7 of these 10 frames to reach the volume, so the view is caught while
  // still widening. The next 30 frames, 0.5 s, outlast the 0.4 s change.
  host.RunFrames(10);
  ASSERT_TRUE(player->isSpeedFast);
  float early = cam->fieldOfView;
  host.RunFrames(30);
  EXPECT_GT(early, normal);
  EXPECT_LT(early, normal * player->fastFovScale);  // it widens smoothly
  EXPECT_FLOAT_EQ(cam->fieldOfView, normal * player->fastFovScale);
  player->distanceTravelled = GameConfig::DIS_DOWN1 - 3;
  host.RunFrames(40);
  ASSERT_FALSE(player->isSpeedFast);
  EXPECT_FLOAT_EQ(cam->fieldOfView, normal);
}

TEST_F(RunSceneTest, FinishOnceThenResultWindowTwoSecondsLater) {
  Start(120, NotesAt({1, 2}));
  Tap();
  float L = player->pathCreator->length();
  player->distanceTravelled = L - 0.1f;
  host.RunFrames(1);
  EXPECT_TRUE(player->isFinish);
  EXPECT_EQ(phase(), GamePhase::GameOver);
  EXPECT_TRUE(player->_effWin->activeSelf());
  const float crossed = player->distanceTravelled;
  host.RunFrames(60);
  // Gliding on along the road's run-out, slowing down.
  const float half = player->distanceTravelled - crossed;
  EXPECT_GT(half, 15.0f);
  EXPECT_NEAR(glm::length(player->transform()->position() - player->pathCreator->GetPointAtDistance(
                                                                player->distanceTravelled, EndOfPathInstruction::Stop)),
              0.0f, 1e-3f);
  host.RunFrames(58);
  EXPECT_FALSE(WindowMgr::Instance().IsOpen("UIWin"));
  host.RunFrames(1);
  EXPECT_TRUE(WindowMgr::Instance().IsOpen("UIWin"));
  // At rest 25 units on (the speed at the line, easing to 0 over 2 s), still on the road.
  EXPECT_NEAR(player->distanceTravelled - crossed, GameConfig::SPEED, 0.5f);  // its first frame came before `crossed`
  EXPECT_LT(player->distanceTravelled - crossed - half, half);
  const Vec3 end = player->pathCreator->GetPointAtDistance(L, EndOfPathInstruction::Stop);
  EXPECT_NEAR(glm::length(player->transform()->position() - end), player->distanceTravelled - L, 1e-2f);
}

TEST_F(RunSceneTest, CameraCutReturnsToItsOffsetAfterTwoAndAHalfSeconds) {
  Start(120, NotesAt({1, 2}));
  Tap();
  Transform* cam = GameObject::FindWithTag("MainCamera")->transform();
  Vec3 offset = player->posCam;
  player->CamNoFollow();
  EXPECT_EQ(cam->parent(), nullptr);
  host.RunFrames(60);
  EXPECT_EQ(cam->parent(), nullptr);
  // While cut, the camera has no parent and sits at posCamRotate; its old local offset applies
  // again only once it is back under the player.
  EXPECT_NEAR(glm::length(cam->position() - player->posCamRotate->position()), 0.0f, 1e-3f);
  host.RunFrames(90);  // 2.5 s after the cut
  EXPECT_EQ(cam->parent(), player->transform());
  EXPECT_NEAR(glm::length(cam->localPosition() - offset), 0.0f, 1e-4f);
}

TEST_F(RunSceneTest, CoinGivesAnEffectGoneTwoSecondsLaterAndStaysTaken) {
  Start(120, NotesAt({1, 2}));
  GameObject* coin = GameObject::Find("Coin3");
  ASSERT_NE(coin, nullptr);
  player->OnTriggerEnter(coin->GetComponent<Collider>());  // before the first tap: ignored
  EXPECT_TRUE(coin->activeSelf());
  Tap();
  // The counter is shared and keeps its value between tests, so only the difference counts.
  int chimes = RunSounds::played[static_cast<int>(RunSfx::coin)];
  player->OnTriggerEnter(coin->GetComponent<Collider>());
  EXPECT_FALSE(coin->activeSelf());
  EXPECT_EQ(RunSounds::played[static_cast<int>(RunSfx::coin)], chimes + 1);  // and it chimes
  GameObject* eff = GameObject::Find("Effect/effcoin");
  ASSERT_NE(eff, nullptr);
  ObjRef<GameObject> ref(eff);
  // The effect's two seconds are 120 frames: still there after 119, gone by 121.
  host.RunFrames(119);
  EXPECT_TRUE(ref);
  host.RunFrames(2);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(coin->activeSelf());
}

// Whole runs with the bot on a 120-second song.
struct BotRun {
  // The player's countLose, so the crash that ends the run counts too: crashing twice gives 2
  // crashes but 1 revive.
  int crashes;
  int revives;
  bool finished;
  float timeline;
  GamePhase phase;
};

class BotRunTest : public testsupport::RunTest {
 protected:
  BotRun Play(BotMode mode) {
    // Seeded before the bot and the scene are made, so each run draws the same random numbers.
    Random::InitState(42);
    RunBot bot(host.pointer(), mode);
    auto notes = std::make_shared<NoteList>();
    float t = 0.6f;
    for (int i = 0; t < 119.5f; ++i) {
      NoteData n;
      n.timeAppear = t;
      notes->push_back(n);
      // Gaps cycle through 0.8, 1.2 and 1.6 s, giving notes at 0.6, 1.4, 2.6, 4.2, 5.0 and so on,
      // so the bot meets both tight and loose spacing.
      t += 0.8f + 0.4f * static_cast<float>(i % 3);
    }
    Start(120, notes);
    host.EveryFrame([&bot] { bot.Step(); });
    // The limit is 200 s of frames for a 120 s song, which leaves room for the revive and the wait
    // before the result window.
    host.RunUntil([] { return WindowMgr::Instance().IsOpen("UIWin"); }, 60 * 200);
    return {player->countLose, bot.revives, player->isFinish, TimeCtrl::Instance()->curTimeMusic, phase()};
  }
};

TEST_F(BotRunTest, PassesEveryObstacleAndEndsWithTheSong) {
  BotRun r = Play(BotMode::pass);
  EXPECT_EQ(r.crashes, 0);
  EXPECT_TRUE(r.finished);
  EXPECT_NEAR(r.timeline, 120.0f, 0.02f + 1e-4f);
  EXPECT_EQ(StarsFor(r.timeline, 120), 3);
}

TEST_F(BotRunTest, CrashOnceRevivesAndFinishes) {
  BotRun r = Play(BotMode::crashOnce);
  EXPECT_EQ(r.crashes, 1);
  EXPECT_EQ(r.revives, 1);
  EXPECT_TRUE(r.finished);
  EXPECT_NEAR(r.timeline, 120.0f, 0.02f + 1e-4f);
}

TEST_F(BotRunTest, CrashTwiceEndsInGameOver) {
  BotRun r = Play(BotMode::crashTwice);
  EXPECT_EQ(r.crashes, 2);
  EXPECT_EQ(r.revives, 1);
  EXPECT_FALSE(r.finished);
  EXPECT_EQ(r.phase, GamePhase::GameOver);
  // Both crashes must come in the first half of the song, so the timeline stops well before its
  // end.
  EXPECT_LT(r.timeline, 60.0f);
}

}  // namespace
