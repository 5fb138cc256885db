#pragma once
// The run scene with a song of given length and notes, placed and waiting for the first tap.
#include <memory>
#include <vector>

#include "engine/host/HeadlessHost.h"
#include "engine/tween/Tween.h"
#include "game/bot/RunBot.h"
#include "game/flow/GameManager.h"
#include "game/flow/GameStateCtrl.h"
#include "game/flow/Launch.h"
#include "game/notes/NoteData.h"
#include "game/run/PathFollower.h"
#include "tests/support/GameFixture.h"

namespace testsupport {

inline std::shared_ptr<NoteList> NotesAt(const std::vector<float>& times) {
  auto list = std::make_shared<NoteList>();
  for (size_t i = 0; i < times.size(); ++i) {
    NoteData n;
    n.timeAppear = times[i];
    n.noteOrder = static_cast<int>(i);
    list->push_back(n);
  }
  return list;
}

// Notes from `from` to `to` seconds, `gap` apart.
inline std::shared_ptr<NoteList> EvenNotes(float from, float to, float gap) {
  std::vector<float> t;
  for (float x = from; x <= to; x += gap) t.push_back(x);
  return NotesAt(t);
}

class RunTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    engine::TweenSystem::KillAll();
    ASSERT_TRUE(host.RunUntil([] { return Launch::HasInstance() && Launch::Instance()->init; }, 30));
  }
  void TearDown() override {
    engine::TweenSystem::KillAll();
    GameTest::TearDown();
  }
  // Loads the run scene for a song and runs until it is placed.
  void Start(float length, std::shared_ptr<NoteList> notes) {
    StartRun(length, std::move(notes));
    // The scene loads at the end of the frame: until then a run already loaded still answers.
    host.RunFrames(1);
    ASSERT_TRUE(host.RunUntil(
        [] {
          return GameStateCtrl::Instance()->gamePhase() == GamePhase::Ready && GameManager::HasInstance() &&
                 GameManager::Instance()->_player && GameManager::Instance()->_player->_times.size() == 5;
        },
        10));
    player = GameManager::Instance()->_player.get();
  }
  // The first tap.
  void Tap() {
    host.pointer().Press({540, 900});
    host.RunFrames(2);
    host.pointer().Release();
    host.RunFrames(1);
  }
  GamePhase phase() const { return GameStateCtrl::Instance()->gamePhase(); }
  engine::HeadlessHost host;
  PathFollower* player = nullptr;
};

}  // namespace testsupport
