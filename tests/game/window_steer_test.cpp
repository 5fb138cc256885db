// The run in a real window (SDL's offscreen driver when there is no display): mouse events from
// SDL start the run and tilt the car, as a player's mouse does.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "engine/host/SdlHost.h"
#include "tests/game/RunFixture.h"
#include "tests/support/SdlMouse.h"

using namespace engine;

namespace {

class WindowSteerTest : public testsupport::RunTest {};

using testsupport::PushMouse;

TEST_F(WindowSteerTest, AClickStartsTheRunAndADragTiltsTheCar) {
  Start(120, testsupport::EvenNotes(40.0f, 110.0f, 2.0f));  // nothing in the way for a while
  int frame = 0;
  float leftWhileHeld = -1.0f, rightWhileHeld = -1.0f;
  TypeDrag dragWhileHeld = TypeDrag::none;
  SdlHostOptions o;
  o.fixedStep = true;
  o.maxFrames = 60;
  o.beforeFrame = [&] {
    ++frame;
    if (frame == 2) PushMouse(SDL_MOUSEBUTTONDOWN, 270, 700);  // the first tap
    if (frame == 4) PushMouse(SDL_MOUSEBUTTONUP, 270, 700);
    if (frame == 10) PushMouse(SDL_MOUSEBUTTONDOWN, 270, 700);  // then drag to the left
    if (frame > 10 && frame <= 30) PushMouse(SDL_MOUSEMOTION, 270 - 6 * (frame - 10), 700, -6);
    if (frame == 31) {
      leftWhileHeld = player->_rotateLeft->localEulerAngles().z;
      rightWhileHeld = player->_rotateRight->localEulerAngles().z;
      dragWhileHeld = player->typeDrag;
    }
  };
  ASSERT_EQ(SdlHost::Run(o), 0);
  EXPECT_EQ(phase(), GamePhase::Phase1);
  EXPECT_GT(player->distanceTravelled, player->distanceReal);  // the car drives
  // A drag to the left tips the body onto its left pivot, by a positive angle up to the limit,
  // and leaves the right pivot level.
  EXPECT_EQ(dragWhileHeld, TypeDrag::left);
  EXPECT_GT(leftWhileHeld, 1.0f);
  EXPECT_LE(leftWhileHeld, player->limitAngle + 1e-3f);
  EXPECT_EQ(rightWhileHeld, 0.0f);
}

}  // namespace
