#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/core/Random.h"
#include "game/run/GameConfig.h"
#include "game/run/RunMath.h"

namespace {

TEST(RunMathTest, WorkedExampleRoad4000Song120) {
  float start = StartDistance(4000, 120);
  EXPECT_FLOAT_EQ(start, 925.0f);
  auto roads = BuildRoads(start, 4000);
  auto times = CumulativeTimes(roads);
  const float want[] = {41, 2.825f, 42.6f, 2.175f, 31.4f};
  const float cum[] = {41, 43.825f, 86.425f, 88.6f, 120};
  const TypeSpeed kinds[] = {TypeSpeed::nomarl, TypeSpeed::fast, TypeSpeed::nomarl, TypeSpeed::fast, TypeSpeed::nomarl};
  ASSERT_EQ(roads.size(), 5u);
  for (int k = 0; k < 5; ++k) {
    EXPECT_NEAR(roads[k]._time, want[k], 1e-4f) << k;
    EXPECT_NEAR(times[k], cum[k], 1e-3f) << k;
    EXPECT_EQ(roads[k].typeSpeed, kinds[k]);
  }
  EXPECT_FLOAT_EQ(roads[1]._dst, GameConfig::DIS_UP1);
  EXPECT_FLOAT_EQ(roads[4]._dst, GameConfig::DIS_DOWN2);
  // Song time to distance across the sections.
  EXPECT_FLOAT_EQ(DistanceInSection(roads, times, SectionAt(times, 10), 10), 925 + 250);
  EXPECT_NEAR(DistanceInSection(roads, times, SectionAt(times, 42), 42), 1950 + 40, 1e-3f);
  EXPECT_NEAR(DistanceInSection(roads, times, SectionAt(times, 119), 119), 4000 - 25, 1e-2f);
  EXPECT_EQ(SectionAt(times, 120.5f), -1);
  // Exactly at T0 (as computed in single precision): still the first section; just after: the fast one.
  EXPECT_EQ(SectionAt(times, times[0]), 0);
  EXPECT_EQ(SectionAt(times, std::nextafter(times[0], 100.0f)), 1);
  // A replay of the same song gives the same placement.
  EXPECT_FLOAT_EQ(StartDistance(4000, 120), start);
}

// The time a vehicle takes from `start` to `end`, driving as the road's triggers say: normal
// speed from the start, fast from each speed-up it meets until the next slow-down.
float DriveTime(float start, float end) {
  struct Trigger {
    float at;
    bool fast;
  };
  const Trigger triggers[] = {{GameConfig::DIS_UP1, true},
                              {GameConfig::DIS_DOWN1, false},
                              {GameConfig::DIS_UP2, true},
                              {GameConfig::DIS_DOWN2, false}};
  double t = 0, at = start, speed = GameConfig::SPEED;
  for (const Trigger& g : triggers) {
    if (g.at < start || g.at >= end) continue;
    t += (g.at - at) / speed;
    at = g.at;
    speed = g.fast ? GameConfig::SPEED_FAST : GameConfig::SPEED;
  }
  return static_cast<float>(t + (end - at) / speed);
}

TEST(RunMathTest, TheRoadAheadLastsTheSongForShortAndLongSongs) {
  for (float L : {3705.0f, 4000.0f}) {
    // Before the first speed-up the formula is the one of the worked example: L − 25·T − 75.
    const float firstSpeedUp = (L - GameConfig::DIS_UP1 - 75) / 25;
    for (float T : {10.0f, 20.0f, 21.5f, 22.5f, 30.0f, 48.0f, 60.0f, firstSpeedUp - 0.01f, firstSpeedUp + 0.01f, 68.0f,
                    120.0f, 300.0f}) {
      SCOPED_TRACE(::testing::Message() << "road " << L << ", song " << T);
      const float start = StartDistance(L, T);
      EXPECT_NEAR(DriveTime(start, L), T, 2e-3f);
      const auto roads = BuildRoads(start, L);
      const auto times = CumulativeTimes(roads);
      ASSERT_EQ(roads.size(), 5u);
      EXPECT_NEAR(times.back(), T, 2e-3f);
      if (T >= firstSpeedUp) {
        EXPECT_NEAR(start, L - 25 * T - 75, 1e-2f);
      }
      // Song time to distance follows the vehicle: it is where the vehicle is at that time.
      for (float t : {0.5f, T / 3, T / 2, T - 0.01f}) {
        const int k = SectionAt(times, t);
        ASSERT_GE(k, 0) << t;
        EXPECT_NEAR(DriveTime(start, DistanceInSection(roads, times, k, t)), t, 2e-3f) << t;
      }
      for (const Road& r : roads) EXPECT_GE(r._time, 0.0f);
    }
  }
  // Road 4000, song 60 s: the five-section formula put the start at 2425 and the end of the road
  // 61.695 s after the tap; the start is now where the road ahead lasts exactly 60 s.
  EXPECT_NEAR(StartDistance(4000, 60), 2467.375f, 1e-3f);
}

TEST(RunMathTest, WindowsAndRounding) {
  EXPECT_EQ(RoundHalfEven(2.5f), 2);
  EXPECT_EQ(RoundHalfEven(3.5f), 4);
  EXPECT_EQ(RoundHalfEven(-0.5f), 0);
  // Start window: nothing behind 2·start − 10, the piece at exactly 2·start + 500 is on.
  EXPECT_FALSE(PieceOnAtStart(1840, 925));
  EXPECT_TRUE(PieceOnAtStart(1841, 925));
  EXPECT_TRUE(PieceOnAtStart(2350, 925));
  EXPECT_FALSE(PieceOnAtStart(2351, 925));
  RayWindow w = OptimizeRayWindow(1000.25f, 925);  // 2000.5 rounds to 2000
  EXPECT_EQ(w.first, 1800);
  EXPECT_EQ(w.lo, 1900);
  EXPECT_EQ(w.hi, 2500);
  EXPECT_EQ(OptimizeRayWindow(5, 10).first, 0);  // never below the first piece
  EXPECT_TRUE(ObsInWindow(990, 1000));
  EXPECT_FALSE(ObsInWindow(989.9f, 1000));
  EXPECT_TRUE(ObsInWindow(1250, 1000));
  EXPECT_FALSE(ObsInWindow(1250.1f, 1000));
  EXPECT_TRUE(InCameraCutBand(2798));
  EXPECT_TRUE(InCameraCutBand(2928));
  EXPECT_FALSE(InCameraCutBand(2797.9f));
  EXPECT_FALSE(InCameraCutBand(2928.1f));
  EXPECT_EQ(CrashClearLast(10), 13);
}

TEST(RunMathTest, TemplateDrawsFollowTheirWeights) {
  engine::Random::InitState(7);
  std::map<int, int> oldSet, newSet;
  const int kDraws = 60000;
  for (int i = 0; i < kDraws; ++i) {
    ++oldSet[RandomObsOld()];
    ++newSet[RandomObsNew(12)];
  }
  for (auto& [c, n] : oldSet) {
    EXPECT_TRUE(c >= 0 && c < 8) << c;
    EXPECT_NEAR(static_cast<double>(n) / kDraws, c < 2 ? 0.15 : 0.70 / 6, 0.01) << c;
  }
  for (auto& [c, n] : newSet) {
    EXPECT_TRUE(c < 2 || (c >= 8 && c <= 10)) << c;
    EXPECT_NEAR(static_cast<double>(n) / kDraws, c < 2 ? 0.25 : 0.50 / 3, 0.01) << c;
  }
  EXPECT_EQ(TemplateForSection(1, 12), 11);
  EXPECT_EQ(TemplateForSection(3, 12), 11);
}

TEST(RunMathTest, SteeringWorkedExampleClampAndCrossing) {
  const float dt = 1.0f / 60.0f;
  float rz = 0, Lz = 0, Rz = 0;
  auto frame = [&](float dx) {
    TiltStep s = SteerStep(rz, dx, dt, 2, 60, Lz, Rz);
    rz = s.rotateZ;
    if (s.pivot == TypeDrag::left) {
      Rz = 0;
      Lz = engine::Repeat360(rz);
    } else if (s.pivot == TypeDrag::right) {
      Lz = 0;
      Rz = engine::Repeat360(rz);
    }
    return s.pivot;
  };
  // 30 px left per frame: one degree per frame on the left pivot.
  for (int i = 1; i <= 10; ++i) {
    EXPECT_EQ(frame(-30), TypeDrag::left);
    EXPECT_NEAR(rz, static_cast<float>(i), 1e-4f);
  }
  for (int i = 0; i < 100; ++i) frame(-30);
  EXPECT_FLOAT_EQ(rz, 60.0f);  // clamped; the surplus is not stored
  EXPECT_EQ(frame(30), TypeDrag::left);
  EXPECT_NEAR(rz, 59.0f, 1e-4f);
  for (int i = 0; i < 100 && Lz != 0; ++i) frame(30);
  EXPECT_EQ(rz, 0.0f);  // back to exactly level on the same pivot
  EXPECT_EQ(frame(30), TypeDrag::right);
  EXPECT_NEAR(rz, -1.0f, 1e-4f);
  EXPECT_NEAR(Rz, 359.0f, 1e-3f);
  // A vertical move (no x) touches nothing.
  EXPECT_EQ(SteerStep(rz, 0, dt, 2, 60, Lz, Rz).pivot, TypeDrag::none);
  // Both pivots tipped (a return still running): no pivot is chosen.
  EXPECT_EQ(SteerStep(10, -30, dt, 2, 60, 5, 3).pivot, TypeDrag::none);
}

}  // namespace
