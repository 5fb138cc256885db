// A run of a catalog song in a real window (SDL's offscreen driver when there is no display),
// steered through SDL mouse events by a person's hand: the bot's finger, at most 40 pixels a frame
// in a 540-wide window and reacting 150-250 ms after an obstacle comes into sight, passes the
// first ten obstacles. At 1080 x 1920 the same play needs the same fraction of the width.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/host/SdlHost.h"
#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "game/notes/NoteFilter.h"
#include "game/notes/NoteGeneration.h"
#include "game/songs/MusicCtrl.h"
#include "tests/game/RunFixture.h"
#include "tools/songforge/Composer.h"
#include "tools/songforge/DefaultSongs.h"

using namespace engine;

namespace {

struct WindowRun {
  int passed = 0;  // obstacles behind the car
  int crashes = 0;
  float widest = 0;       // the widest drag from where the finger went down, as a fraction of the width
  float widestLean = 0;   // the same on the first side the finger leaned to after going down
  float longestMove = 0;  // the longest finger move of one frame, in window pixels
};

class WindowPlayTest : public testsupport::RunTest {
 protected:
  WindowRun Play(int width, int height) {
    WindowRun r;
    songforge::Composition song = songforge::Compose(songforge::DefaultSongs().at(0));
    std::shared_ptr<NoteList> notes;
    NoteGeneration::GetNotes(
        song.midi, NoteTab::Easy, [&](std::shared_ptr<NoteList> n, float) { notes = std::move(n); },
        [](const std::string& e) { ADD_FAILURE() << e; });
    if (!notes) return r;
    FilterNotes(*notes, MusicCtrl::kMinNoteGap);
    Screen::SetSize(width, height);
    Start(static_cast<float>(song.seconds) + 1.5f, notes);
    if (!player || player->_listObs.size() < 10) return r;
    float tenth = player->_listObs[9]._dst;

    ScriptedPointer finger;
    float pressX = 0, lastX = 0;
    int leanSign = 0;
    bool swung = false;
    finger.SetSink([&](ScriptedPointer::Action a, Vec2 p) {
      SDL_Event e{};
      int x = static_cast<int>(std::lround(p.x)), y = height - static_cast<int>(std::lround(p.y));
      if (a == ScriptedPointer::Action::Move) {
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        e.motion.state = SDL_BUTTON_LMASK;
        const float from = std::abs(p.x - pressX) / static_cast<float>(width);
        r.widest = std::max(r.widest, from);
        // The first lean of each press, before any swing to the other side.
        const float rz = player->rotate.z;
        if (leanSign == 0 && rz != 0) leanSign = rz > 0 ? 1 : -1;
        if (leanSign * rz < 0) swung = true;
        if (!swung) r.widestLean = std::max(r.widestLean, from);
        r.longestMove = std::max(r.longestMove, std::abs(p.x - lastX));
      } else {
        e.type = a == ScriptedPointer::Action::Press ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = a == ScriptedPointer::Action::Press ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
        if (a == ScriptedPointer::Action::Press) {
          pressX = p.x;
          leanSign = 0;
          swung = false;
        }
      }
      lastX = p.x;
      SDL_PushEvent(&e);
    });
    RunBot bot(finger, BotMode::pass);
    SdlHostOptions o;
    o.width = width;
    o.height = height;
    o.fixedStep = true;
    o.maxFrames = 60 * 60;
    o.beforeFrame = [&] {
      bot.Step();
      if (player->distanceTravelled > tenth + 5 || player->countLose > 0) SdlHost::RequestQuit();
    };
    EXPECT_EQ(SdlHost::Run(o), 0);
    Input::Reset();  // the window closed under a held finger
    for (const Obs& obs : player->_listObs) r.passed += obs._dst + 4 < player->distanceTravelled;
    r.crashes = player->countLose;
    return r;
  }
};

TEST_F(WindowPlayTest, AHumanLimitedHandPassesTheFirstTenObstaclesAtBothWidths) {
  WindowRun small = Play(540, 960);
  EXPECT_EQ(small.crashes, 0);
  EXPECT_GE(small.passed, 10);
  EXPECT_LE(small.longestMove, 40.5f);
  // From level a quarter of the width is the full tilt; swinging from one lean to the other
  // without letting go is at most twice that.
  EXPECT_GT(small.widest, 0.05f);
  EXPECT_LE(small.widest, 0.5f);
  WindowRun large = Play(1080, 1920);
  EXPECT_EQ(large.crashes, 0);
  EXPECT_GE(large.passed, 10);
  EXPECT_LE(large.longestMove, 80.5f);
  EXPECT_LE(large.widest, 0.5f);
  // The same lean takes the same fraction of the width (whole window pixels round differently;
  // whether the hand swings to the other side without letting go may differ).
  EXPECT_NEAR(large.widestLean, small.widestLean, 0.025f);
  EXPECT_GT(small.widestLean, 0.05f);
}

}  // namespace
