#pragma once
// A player for runs nobody steers by hand (headless runs, tests, benchmarks, the session bot).
// It plays as a person could: it sees an obstacle only once it is switched on, on screen and out
// of the fog (RunSight), and only while the car is on screen too,
// needs a reaction time (150 to 250 ms, drawn per obstacle) before it knows which way to lean,
// moves its finger at most 40 pixels a frame in a 540-wide window (scaled with the window), and
// lifts its finger between obstacles when there is time, so the car levels. Which way to lean it
// reads from the obstacle's ObsTilt, as a player reads the obstacle's shape and colour. Modes that
// crash on purpose drive the revive and game-over paths; a revive offer is taken through the
// revive window's continue action, which asks for a rewarded video; when no video comes, the bot
// declines.
//
//   RunBot bot(host.pointer(), BotMode::pass);
//   host.EveryFrame([&] { bot.Step(); });
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/core/GameObject.h"
#include "engine/input/ScriptedPointer.h"
#include "game/notes/NoteData.h"
#include "game/run/RunTypes.h"

enum class BotMode { pass, crashOnce, crashTwice };

// "", "crash-once", "crash-twice"; false for anything else.
bool ParseBotMode(const std::string& text, BotMode& mode);

class PathFollower;

class RunBot {
 public:
  RunBot(engine::ScriptedPointer& pointer, BotMode mode, uint64_t seed = 1);
  // Call before every frame.
  void Step();

  int crashesWanted() const { return mode_ == BotMode::pass ? 0 : (mode_ == BotMode::crashOnce ? 1 : 2); }

  // The limits of the hand.
  float maxDragPerFrame540 = 40.0f;  // finger travel a frame, in pixels of a 540-wide window
  float reactionMin = 0.15f;         // seconds from first sight to knowing the way to lean
  float reactionMax = 0.25f;
  float holdTilt = 50.0f;  // degrees it leans to
  float leadTime = 0.45f;  // seconds before the body reaches an obstacle that it starts to lean
  float liftGap = 0.3f;    // it lifts its finger when the next lean is at least this far off

  // What it did.
  int revives = 0;
  int tiltChanges = 0;
  int met = 0;                 // obstacles met so far (each counted once, when it becomes the next one ahead)
  int lifts = 0;               // times it lifted its finger between obstacles
  float longestMove = 0.0f;    // the longest finger move of one frame, in screen pixels
  float shortestReaction = 0;  // the shortest time from first sight to leaning for an obstacle
  // False: the revive offer is left to the caller (a session taps its buttons on screen).
  bool answersRevive = true;

  // Pixels the finger may travel in one frame in the current window.
  float maxDragPerFrame() const;

 private:
  struct Seen {
    double at = 0;       // game time of first sight
    float reaction = 0;  // this obstacle's reaction time
    bool counted = false;
  };
  TypeDrag PlanFor(engine::GameObject* obstacle);
  void Look(PathFollower* player, double now);
  void Steer(PathFollower* player, TypeDrag want);
  float NextRandom();

  engine::ScriptedPointer& pointer_;
  BotMode mode_;
  uint64_t rng_;
  // By the obstacle object's instance id: obstacles come and go during a run, and a new one may
  // take the place in memory of one passed.
  std::unordered_map<uint64_t, Seen> seen_;
  engine::ObjRef<engine::GameObject> target_;
  TypeDrag plan_ = TypeDrag::none;
  int crashesPlanned_ = 0;
  int metAtRestart_ = 0;
  int lastPhase_ = -1;
  bool leaned_ = false;  // the current target's lean has begun (for shortestReaction)
  bool known_ = false;   // the current target's way to lean is known
  bool askedVideo_ = false;
};

// Starts a run of a song whose audio is `songLength` seconds long with these notes: hands them
// to the song controller, tells the game the run scene is coming, and loads it (scene 1).
void StartRun(float songLength, std::shared_ptr<NoteList> notes);
