#pragma once
// A player for the headless host. It looks at the next obstacle ahead, reads which tilt passes
// it, and drags the scripted pointer there in time, a few hundred pixels a frame, as a quick
// finger would. Modes that crash on purpose drive the revive and game-over paths; a revive offer
// is taken through the revive window's continue action, which asks for a rewarded video; when
// no video comes, the bot declines.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/host/HeadlessHost.h"
#include "game/notes/NoteData.h"
#include "game/run/RunTypes.h"

enum class BotMode { pass, crashOnce, crashTwice };

// "", "crash-once", "crash-twice"; false for anything else.
bool ParseBotMode(const std::string& text, BotMode& mode);

class RunBot {
 public:
  RunBot(engine::ScriptedPointer& pointer, BotMode mode) : pointer_(pointer), mode_(mode) {}
  // Call before every frame.
  void Step();

  int crashesWanted() const { return mode_ == BotMode::pass ? 0 : (mode_ == BotMode::crashOnce ? 1 : 2); }
  int revives = 0;
  int tiltChanges = 0;
  // Obstacles met so far (each counted once, when it becomes the next one ahead).
  int met = 0;
  // False: the revive offer is left to the caller (a session taps its buttons on screen).
  bool answersRevive = true;
  // Pixels the finger may travel in one frame.
  float maxDragPerFrame = 600.0f;

 private:
  TypeDrag PlanFor(engine::GameObject* obstacle);
  engine::ScriptedPointer& pointer_;
  BotMode mode_;
  engine::ObjRef<engine::GameObject> target_;
  TypeDrag want_ = TypeDrag::none;
  int crashesPlanned_ = 0;
  int metAtRestart_ = 0;
  int lastPhase_ = -1;
  bool repress_ = false;
  bool askedVideo_ = false;
  bool done_ = false;
};

// Starts a run of a song whose audio is `songLength` seconds long with these notes: hands them
// to the song controller, tells the game the run scene is coming, and loads it (scene 1).
void StartRun(float songLength, std::shared_ptr<NoteList> notes);
