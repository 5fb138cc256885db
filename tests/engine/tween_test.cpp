/*
 * Checks tweens against positions, angles and callback counts at exact frames. A test creates a
 * tween, which plays from then on without a separate start call, and steps the headless host at 60
 * frames a second, so a 1 s tween ends on its 60th frame. Start values are read when playing
 * begins, not when the tween is created, and several tests depend on that. Running tweens sit in
 * the static TweenSystem, which the fixture empties around each test.
 */
#include "engine/tween/Tween.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/host/HeadlessHost.h"
#include "engine/physics/Rigidbody.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tweens.h"
#include "tests/support/EngineFixture.h"

using namespace engine;

namespace {

class TweenTest : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Running tweens are shared by the whole process, and an endless loop does not finish by
    // itself, so they are cleared both before and after a test.
    TweenSystem::KillAll();
  }
  void TearDown() override {
    TweenSystem::KillAll();
    EngineTest::TearDown();
  }
  HeadlessHost host;
};

void ExpectVec(const Vec3& a, const Vec3& b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST(EaseTest, CurvesKeepEndsAndHaveTheirMidpoints) {
  // The midpoints follow from the curves: out-quad gives 1 - 0.5 * 0.5 = 0.75 and out-cubic 1 -
  // 0.5 * 0.5 * 0.5 = 0.875.
  struct Case {
    Ease e;
    float mid;
  } cases[] = {{Ease::Linear, 0.5f},    {Ease::OutQuad, 0.75f},  {Ease::InQuad, 0.25f},
               {Ease::InOutSine, 0.5f}, {Ease::InOutQuad, 0.5f}, {Ease::OutCubic, 0.875f}};
  for (auto& c : cases) {
    EXPECT_FLOAT_EQ(EaseValue(c.e, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(EaseValue(c.e, 1.0f), 1.0f);
    EXPECT_NEAR(EaseValue(c.e, 0.5f), c.mid, 1e-5f) << static_cast<int>(c.e);
  }
  EXPECT_EQ(kDefaultEase, Ease::OutQuad);
  // Equal ends and midpoint would not reveal a dip between them, so this checks that the curve
  // keeps rising in steps of 0.05.
  for (float t = 0.05f; t < 1.0f; t += 0.05f)
    EXPECT_GT(EaseValue(Ease::InOutSine, t), EaseValue(Ease::InOutSine, t - 0.05f));
}

TEST_F(TweenTest, MoveUsesDefaultEaseAndCompletesOnTheExactFrame) {
  GameObject* go = GameObject::Create("m");
  int completed = 0, updates = 0;
  auto tw =
      Tweens::Move(go->transform(), {10, 0, 0}, 1.0f)->OnUpdate([&] { ++updates; })->OnComplete([&] { ++completed; });
  host.RunFrames(30);                                       // half way in time
  EXPECT_NEAR(go->transform()->position().x, 7.5f, 1e-3f);  // out-quad: 0.75 of the way
  // 59 of 60 frames have now run, so the tween must still be active and not yet complete.
  host.RunFrames(29);
  EXPECT_EQ(completed, 0);
  EXPECT_TRUE(tw->IsActive());
  host.RunFrames(1);
  EXPECT_EQ(completed, 1);
  // The update callback also fires on the completing frame, which gives 60 calls and not 59.
  EXPECT_EQ(updates, 60);
  ExpectVec(go->transform()->position(), {10, 0, 0});
  host.RunFrames(5);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(TweenSystem::activeCount(), 0u);
}

TEST_F(TweenTest, LoopsRestartYoyoAndIncremental) {
  GameObject* a = GameObject::Create("a");
  GameObject* b = GameObject::Create("b");
  GameObject* c = GameObject::Create("c");
  // A loop lasts 30 frames. Restart and yoyo both stand at 3 after 45 frames; only the end tells
  // them apart, 6 against 0.
  Tweens::LocalMove(a->transform(), {6, 0, 0}, 0.5f)->SetEase(Ease::Linear)->SetLoops(2, LoopType::Restart);
  Tweens::LocalMove(b->transform(), {6, 0, 0}, 0.5f)->SetEase(Ease::Linear)->SetLoops(2, LoopType::Yoyo);
  Tweens::LocalRotateBy(c->transform(), {0, 90, 0}, 0.5f)->SetEase(Ease::Linear)->SetLoops(-1, LoopType::Incremental);
  host.RunFrames(45);  // 1.5 loops
  EXPECT_NEAR(a->transform()->localPosition().x, 3.0f, 1e-3f);
  EXPECT_NEAR(b->transform()->localPosition().x, 3.0f, 1e-3f);  // on the way back
  // Each incremental loop begins where the last one ended: 90 from the first loop plus half of the
  // second is 135.
  EXPECT_NEAR(c->transform()->localEulerAngles().y, 135.0f, 1e-2f);
  host.RunFrames(15);
  EXPECT_NEAR(a->transform()->localPosition().x, 6.0f, 1e-4f);
  EXPECT_NEAR(b->transform()->localPosition().x, 0.0f, 1e-4f);
  EXPECT_NEAR(c->transform()->localEulerAngles().y, 180.0f, 1e-2f);
  // Two more loops add 180 to 180, and the full turn reads back as 0.
  host.RunFrames(60);  // the incremental turn keeps going past a full turn
  EXPECT_NEAR(c->transform()->localEulerAngles().y, 0.0f, 1e-2f);
  host.RunFrames(15);
  EXPECT_NEAR(c->transform()->localEulerAngles().y, 45.0f, 1e-2f);
}

TEST_F(TweenTest, KillWithAndWithoutCompleting) {
  GameObject* go = GameObject::Create("k");
  int done = 0;
  auto t1 = Tweens::LocalMove(go->transform(), {4, 0, 0}, 1.0f)->OnComplete([&] { ++done; });
  host.RunFrames(10);
  float x = go->transform()->localPosition().x;
  t1->Kill();
  host.RunFrames(10);
  EXPECT_EQ(done, 0);
  // A plain kill leaves the object where the last update put it, without completing.
  EXPECT_FLOAT_EQ(go->transform()->localPosition().x, x);
  EXPECT_FALSE(t1->IsActive());

  auto t2 = Tweens::LocalMove(go->transform(), {0, 0, 9}, 1.0f)->OnComplete([&] { ++done; });
  host.RunFrames(2);
  // Kill(true) jumps to the end value and fires the completion callback at once, without waiting
  // for a frame.
  t2->Kill(true);
  EXPECT_EQ(done, 1);
  ExpectVec(go->transform()->localPosition(), {0, 0, 9});
  // The handle stays usable after the tween has ended, and a second kill must not complete it
  // again.
  t2->Kill(true);
  EXPECT_EQ(done, 1);
}

TEST_F(TweenTest, DestroyedTargetEndsTheTweenQuietly) {
  GameObject* go = GameObject::Create("d");
  int done = 0, updates = 0;
  auto tw = Tweens::Move(go->transform(), {1, 1, 1}, 1.0f)->OnUpdate([&] { ++updates; })->OnComplete([&] { ++done; });
  GameObject* other = GameObject::Create("o");
  // This tween has no transform to follow, so the last argument names the object whose destruction
  // ends it.
  auto bound = Tweens::Value(
      0, 1, 1.0f, [&](float) { ++updates; }, other);
  host.RunFrames(3);
  Object::Destroy(go);
  Object::Destroy(other);
  host.RunFrames(1);
  // Destruction takes effect at the end of a frame, so updates during that frame are allowed; the
  // count is taken only after it.
  int seen = updates;
  // Longer than the 60 frames either tween needs, so a surviving one would have completed by now.
  host.RunFrames(100);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(updates, seen);
  EXPECT_FALSE(tw->IsActive());
  EXPECT_FALSE(bound->IsActive());
}

TEST_F(TweenTest, DelayAndStartValueTakenWhenPlayingBegins) {
  GameObject* go = GameObject::Create("w");
  Tweens::LocalMove(go->transform(), {10, 0, 0}, 0.5f)->SetDelay(0.5f)->SetEase(Ease::Linear);
  host.RunFrames(20);
  go->transform()->SetLocalPosition({4, 0, 0});  // moved by someone else before the tween starts
  host.RunFrames(10);
  // The 30 frames of delay are over, and the tween has not pulled the object back to its old
  // position.
  EXPECT_NEAR(go->transform()->localPosition().x, 4.0f, 1e-4f);
  host.RunFrames(15);
  // Half way from the new start: 4 + 0.5 * (10 - 4) = 7. A start taken at creation would give 5.
  EXPECT_NEAR(go->transform()->localPosition().x, 7.0f, 1e-3f);
  host.RunFrames(15);
  EXPECT_NEAR(go->transform()->localPosition().x, 10.0f, 1e-4f);
}

TEST_F(TweenTest, SpeedBasedRotationTakesItsTimeFromTheAngle) {
  GameObject* go = GameObject::Create("p");
  go->transform()->SetLocalEulerAngles({0, 0, 50});
  int done = 0;
  // With SetSpeedBased the third argument is degrees per second, not seconds.
  auto tw =
      Tweens::LocalRotate(go->transform(), {0, 0, 0}, 1000.0f)->SetSpeedBased()->SetEase(Ease::Linear)->OnComplete([&] {
        ++done;
      });
  host.RunFrames(1);  // 1/60 s at 1000 deg/s = 16.67 degrees
  EXPECT_NEAR(go->transform()->localEulerAngles().z, 50.0f - 1000.0f / 60.0f, 0.05f);
  // 50 degrees at 1000 a second is 0.05 s, or three frames. It is read after the first frame, once
  // the tween has begun and its start angle is known.
  EXPECT_NEAR(tw->Duration(), 0.05f, 1e-4f);
  host.RunFrames(2);
  EXPECT_EQ(done, 1);
  EXPECT_NEAR(go->transform()->localEulerAngles().z, 0.0f, 1e-3f);
  // Already level: done on its first update.
  auto level = Tweens::LocalRotate(go->transform(), {0, 0, 0}, 1000.0f)->SetSpeedBased()->OnComplete([&] { ++done; });
  host.RunFrames(1);
  EXPECT_EQ(done, 2);
}

TEST_F(TweenTest, LocalRotateTakesTheShortWayBetweenSwings) {
  GameObject* go = GameObject::Create("h");
  go->transform()->SetLocalEulerAngles({0, 0, -75});
  // The start of -75 reads back as 285. Blending the plain numbers 285 and 75 would pass through
  // 180; the short way is 150 degrees through 0.
  Tweens::LocalRotate(go->transform(), {0, 0, 75}, 1.0f)->SetEase(Ease::Linear);
  host.RunFrames(30);
  EXPECT_NEAR(go->transform()->localEulerAngles().z, 0.0f, 0.05f);  // through the bottom, not over the top
  host.RunFrames(30);
  EXPECT_NEAR(go->transform()->localEulerAngles().z, 75.0f, 1e-2f);
}

TEST_F(TweenTest, SequencePlaysItemsInOrderWithCallbacks) {
  GameObject* go = GameObject::Create("s");
  std::vector<std::string> log;
  auto seq = Sequence::Create();
  // Append places an item after everything before it, while Join runs beside the last appended one
  // and so adds no time here.
  seq->Append(Tweens::LocalMove(go->transform(), {1, 0, 0}, 0.5f)->SetEase(Ease::Linear))
      ->AppendCallback([&] { log.push_back("mid"); })
      ->Append(Tweens::LocalMove(go->transform(), {1, 2, 0}, 0.5f)->SetEase(Ease::Linear))
      ->Join(Tweens::Scale(go->transform(), {2, 2, 2}, 0.5f)->SetEase(Ease::Linear))
      ->AppendInterval(0.25f);
  seq->OnComplete([&] { log.push_back("end"); });
  // 0.5 + 0.5 + 0.25; the joined scale shares the second half second.
  EXPECT_NEAR(seq->Duration(), 1.25f, 1e-5f);
  host.RunFrames(30);
  ExpectVec(go->transform()->localPosition(), {1, 0, 0});
  EXPECT_EQ(log, std::vector<std::string>{"mid"});
  host.RunFrames(15);
  // The second move starts from where the first one ended. Had it taken its start at creation, x
  // would be 0.5 here.
  ExpectVec(go->transform()->localPosition(), {1, 1, 0}, 1e-3f);
  EXPECT_NEAR(go->transform()->localScale().x, 1.5f, 1e-3f);
  host.RunFrames(15);
  ExpectVec(go->transform()->localPosition(), {1, 2, 0});
  // Both moves are done, but the closing interval still holds back the completion for 15 frames.
  EXPECT_EQ(log.size(), 1u);
  host.RunFrames(15);
  EXPECT_EQ(log, (std::vector<std::string>{"mid", "end"}));
}

TEST_F(TweenTest, CatmullRomPathPassesThroughItsPointsAtConstantSpeed) {
  std::vector<Vec3> pts{{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {8, 0, 4}};
  auto line = PathPolyline(pts, PathType::CatmullRom, 10);
  // Three segments of 10 steps each plus the starting point make 31 points, so input point i sits
  // at index i * 10.
  ASSERT_EQ(line.size(), 31u);
  for (size_t i = 0; i < pts.size(); ++i) ExpectVec(line[i * 10], pts[i]);
  // The running lengths let PolylineAt take a share of the distance instead of a share of the
  // points, which keeps the speed even where points are unevenly spaced.
  auto cum = PolylineLengths(line);
  ExpectVec(PolylineAt(line, cum, 0.0f), pts.front());
  ExpectVec(PolylineAt(line, cum, 1.0f), pts.back());

  GameObject* go = GameObject::Create("saw");
  Tweens::Path(go->transform(), pts, 1.5f, PathType::CatmullRom, 10)
      ->SetEase(Ease::Linear)
      ->SetLoops(-1, LoopType::Yoyo);
  host.RunFrames(45);  // half of a pass: half the curve's length from the start
  Vec3 mid = PolylineAt(line, cum, 0.5f);
  ExpectVec(go->transform()->position(), mid, 1e-3f);
  host.RunFrames(45);
  ExpectVec(go->transform()->position(), pts.back(), 1e-3f);
  // A pass is 90 frames, so the yoyo loop is back at the first point after 180.
  host.RunFrames(90);  // and back
  ExpectVec(go->transform()->position(), pts.front(), 1e-3f);
}

TEST_F(TweenTest, JumpArcsOverTheStraightMoveAndLands) {
  GameObject* go = GameObject::Create("car");
  auto* rb = go->AddComponent<Rigidbody>();
  // A kinematic body is not moved by gravity, so the path comes from the tween alone.
  rb->isKinematic = true;
  int done = 0;
  Tweens::Jump(rb, {0, 0, 120}, 25.0f, 1, 1.0f)->SetEase(Ease::Linear)->OnComplete([&] { ++done; });
  host.RunFrames(30);
  // Half way along, the arc is at its full height of 25 on top of the straight move's z of 60.
  ExpectVec(go->transform()->position(), {0, 25, 60}, 1e-3f);
  host.RunFrames(30);
  EXPECT_EQ(done, 1);
  ExpectVec(go->transform()->position(), {0, 0, 120}, 1e-3f);
  // With two jumps each takes half of the time, so 0.25 is the peak of the first one.
  EXPECT_FLOAT_EQ(JumpOffset(0.25f, 10.0f, 2), 10.0f);
}

TEST_F(TweenTest, FloatTweenDrivesAnyPropertyLikeOpacity) {
  float alpha = 1.0f;
  GameObject* owner = GameObject::Create("group");
  // The getter supplies the start value of 1, so after 15 of the 30 frames alpha is half way down
  // to 0.
  Tweens::Float([&] { return alpha; }, [&](float a) { alpha = a; }, 0.0f, 0.5f, owner)->SetEase(Ease::Linear);
  host.RunFrames(15);
  EXPECT_NEAR(alpha, 0.5f, 1e-4f);
  host.RunFrames(15);
  EXPECT_FLOAT_EQ(alpha, 0.0f);
}

TEST_F(TweenTest, CompletionStartsTheNextTweenWithoutLosingTime) {
  // A swing that chains itself from its completion, as pendulums do: period stays exact.
  GameObject* go = GameObject::Create("pend");
  int swings = 0;
  // A std::function lets the lambda call itself through the reference it captures, so this
  // variable must outlive the chained tweens.
  std::function<void(bool)> swing = [&](bool right) {
    Tweens::LocalRotate(go->transform(), {0, 0, right ? 75.0f : -75.0f}, 1.25f)
        ->SetEase(Ease::Linear)
        ->OnComplete([&, right] {
          ++swings;
          swing(!right);
        });
  };
  swing(true);
  // A swing is 75 frames. Losing one frame at each handover would end the fourth on frame 303, and
  // only three would be counted here.
  host.RunFrames(75 * 4);
  EXPECT_EQ(swings, 4);
}

}  // namespace
