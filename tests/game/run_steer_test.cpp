// Steering as a player meets it: a drag of a quarter of the screen's width reaches the full tilt on
// every screen size, whether the host feeds a mouse or only touches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Application.h"
#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "tests/game/RunFixture.h"

using namespace engine;

namespace {

class RunSteerTest : public testsupport::RunTest {
 protected:
  // The body's tilt in degrees: positive on the left pivot, negative on the right one.
  float Tilt() const {
    float l = player->_rotateLeft->localEulerAngles().z, r = player->_rotateRight->localEulerAngles().z;
    if (l != 0) return l > 180 ? l - 360 : l;
    return r > 180 ? r - 360 : r;
  }
  // Drags left by `fraction` of the screen's width in steps of at most `perFrame` screen pixels,
  // through the scripted pointer (mouse and finger) or through a finger alone.
  float DragLeft(float fraction, float perFrame, bool touchOnly) {
    float x = Screen::width() * 0.6f, y = Screen::height() * 0.4f;
    float end = x - fraction * static_cast<float>(Screen::width());
    auto put = [&](TouchPhase phase) {
      if (touchOnly) Input::FeedTouch(0, phase, {x, y});
      else if (phase == TouchPhase::Began) host.pointer().Press({x, y});
      else host.pointer().MoveTo({x, y});
    };
    put(TouchPhase::Began);
    host.RunFrames(1);
    while (x > end) {
      x = std::max(end, x - perFrame);
      put(TouchPhase::Moved);
      host.RunFrames(1);
    }
    host.RunFrames(2);  // held still: the tilt stays
    return Tilt();
  }
  void Lift(bool touchOnly) {
    if (touchOnly) Input::FeedTouch(0, TouchPhase::Ended, host.pointer().position());
    else host.pointer().Release();
    host.RunFrames(10);
  }
};

TEST_F(RunSteerTest, AFingerAloneStartsTheRunAndSteersIt) {
  Start(120, testsupport::EvenNotes(40.0f, 110.0f, 2.0f));
  Input::FeedTouch(0, TouchPhase::Began, {270, 400});
  host.RunFrames(2);
  Input::FeedTouch(0, TouchPhase::Ended, {270, 400});
  host.RunFrames(2);
  ASSERT_EQ(phase(), GamePhase::Phase1);
  EXPECT_NEAR(DragLeft(0.25f, 20, true), 60.0f, 1e-3f);
  EXPECT_EQ(player->typeDrag, TypeDrag::left);
  Lift(true);
  EXPECT_EQ(Tilt(), 0.0f);  // letting go levels the car
}

// The same fraction of the width gives the same tilt at 540 and 1080 pixels wide: a quarter
// reaches the limit, an eighth about half of it.
class RunSteerWidthTest : public RunSteerTest, public ::testing::WithParamInterface<int> {};

TEST_P(RunSteerWidthTest, AQuarterOfTheWidthReachesFullTilt) {
  int width = GetParam();
  Screen::SetSize(width, width * 16 / 9);
  Start(120, testsupport::EvenNotes(40.0f, 110.0f, 2.0f));
  Tap();
  ASSERT_EQ(phase(), GamePhase::Phase1);
  float perFrame = static_cast<float>(width) / 27.0f;  // 20 pixels a frame at 540: an unhurried finger
  EXPECT_NEAR(DragLeft(0.125f, perFrame, false), 30.0f, 0.5f);
  Lift(false);
  EXPECT_NEAR(DragLeft(0.25f, perFrame, false), 60.0f, 1e-3f);
  Lift(false);
  EXPECT_LT(DragLeft(0.2f, perFrame, false), 59.0f);
}

INSTANTIATE_TEST_SUITE_P(Widths, RunSteerWidthTest, ::testing::Values(540, 1080));

// The same drag, made in the same time, tilts the same at 30, 60 and 144 frames a second: the tilt
// follows the finger's travel, not the number of frames it was cut into. At 60 frames a second it
// is the travel x smoothControl / 60, as steering always was.
TEST_F(RunSteerTest, TheSameDragTiltsTheSameAtEveryFrameRate) {
  Start(120, testsupport::EvenNotes(40.0f, 110.0f, 2.0f));
  Tap();
  ASSERT_EQ(phase(), GamePhase::Phase1);
  const float refPerScreen = Input::referenceScale();  // reference pixels per screen pixel
  for (int fps : {30, 60, 144}) {
    Application::SetTargetFrameRate(fps);
    // Drags of 20 to 400 reference pixels, each over a quarter of a second.
    for (float dragRef : {20.0f, 90.0f, 150.0f, 400.0f}) {
      SCOPED_TRACE(::testing::Message() << fps << " fps, " << dragRef << " px");
      const int frames = fps / 4;
      float x = Screen::width() * 0.7f;
      const float y = Screen::height() * 0.4f;
      host.pointer().Press({x, y});
      host.RunFrames(1);
      for (int i = 0; i < frames; ++i) {
        x -= dragRef / refPerScreen / static_cast<float>(frames);
        host.pointer().MoveTo({x, y});
        host.RunFrames(1);
      }
      const float want = std::min(dragRef * player->smoothControl / 60.0f, player->limitAngle);
      EXPECT_NEAR(Tilt(), want, fps == 60 ? 1e-3f : 1.0f);
      Lift(false);
      ASSERT_EQ(Tilt(), 0.0f);
    }
  }
  Application::SetTargetFrameRate(60);
}

}  // namespace
