#pragma once
// Tweens: a value driven from its start to an end over a duration, on the game clock, once per
// frame after routines resume. Made by the factories in engine/tween/Tweens.h:
//
//   Tweens::LocalRotate(arm, {0, 180, 90}, 0.3f)->OnComplete([=] { ... });
//   auto fall = Tweens::LocalRotate(pivot, {0, 0, 0}, 1000.0f)->SetSpeedBased()->SetEase(Ease::Linear);
//   fall->Kill();   // stops where it is, no completion action
//
// A tween captures its start value when it starts playing (after its delay), so it runs from
// wherever the target is by then. A tween bound to a target (a transform, a body) dies quietly
// when that target is destroyed. Infinite loops: SetLoops(-1, ...).
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/tween/Ease.h"

namespace engine {

enum class LoopType { Restart, Yoyo, Incremental };

class Tween;
using TweenPtr = std::shared_ptr<Tween>;

class Tween : public std::enable_shared_from_this<Tween> {
 public:
  using Callback = std::function<void()>;
  // Sets the value for eased progress p; `loopsDone` counts the finished incremental loops.
  using Apply = std::function<void(float p, int loopsDone)>;
  // Captures the start value; false when the target is gone (the tween then dies quietly).
  using Begin = std::function<bool()>;
  // Distance from start to end once begun, for speed-based tweens.
  using Measure = std::function<float()>;

  Tween(float duration, Begin begin, Apply apply, Measure measure = {});
  virtual ~Tween() = default;

  TweenPtr SetEase(Ease e);
  TweenPtr SetLoops(int loops, LoopType type = LoopType::Restart);
  TweenPtr SetDelay(float seconds);
  // The duration given at creation is then a speed (units or degrees per second).
  TweenPtr SetSpeedBased(bool on = true);
  TweenPtr OnUpdate(Callback fn);
  TweenPtr OnComplete(Callback fn);
  // Ties the tween's life to an object besides its own target.
  TweenPtr SetTarget(Object* target);

  // Stops the tween. With complete, it first jumps to its end and runs its completion action.
  void Kill(bool complete = false);
  bool IsActive() const { return !killed_ && !completed_; }
  bool IsComplete() const { return completed_; }
  bool IsPlaying() const { return IsActive() && begun_; }
  // Seconds of one loop (known for speed-based tweens once they have begun).
  float Duration() const;
  float Elapsed() const;  // seconds played, delay excluded
  int CompletedLoops() const;
  Ease ease() const { return ease_; }

  // Advances by dt ticks of game time; true when the tween is over (completed or killed).
  bool Advance(int64_t dt);
  // Total ticks of all loops, or -1 when infinite.
  int64_t TotalTicks() const;

 protected:
  friend class Sequence;
  friend class TweenSystem;
  bool TargetsAlive() const;
  bool EnsureBegun();
  virtual void GotoTicks(int64_t elapsed);
  void Finish();

  float duration_;
  int64_t durationTicks_;
  int64_t delayTicks_ = 0;
  int64_t elapsed_ = 0;
  int loops_ = 1;
  LoopType loopType_ = LoopType::Restart;
  Ease ease_ = kDefaultEase;
  bool speedBased_ = false;
  bool begun_ = false;
  bool killed_ = false;
  bool completed_ = false;
  bool inSequence_ = false;
  Begin begin_;
  Apply apply_;
  Measure measure_;
  Callback onUpdate_, onComplete_;
  std::vector<ObjRefBase> targets_;
};

// Tweens and callbacks laid out on one timeline, played as one tween (linear by default).
class Sequence : public Tween {
 public:
  // A new empty sequence, playing from this frame on.
  static std::shared_ptr<Sequence> Create();
  Sequence();
  std::shared_ptr<Sequence> Append(const TweenPtr& t);
  // Starts with the last appended item.
  std::shared_ptr<Sequence> Join(const TweenPtr& t);
  std::shared_ptr<Sequence> Insert(float atSeconds, const TweenPtr& t);
  std::shared_ptr<Sequence> AppendInterval(float seconds);
  std::shared_ptr<Sequence> AppendCallback(Callback fn);

 private:
  struct Item {
    int64_t start;
    TweenPtr tween;
    Callback callback;
    bool done = false;
  };
  void Place(int64_t start, const TweenPtr& t);
  void GotoTicks(int64_t elapsed) override;
  void PlayAt(int64_t t);
  std::shared_ptr<Sequence> self() { return std::static_pointer_cast<Sequence>(shared_from_this()); }
  std::vector<Item> items_;
  int64_t end_ = 0;
  int64_t lastStart_ = 0;
  int64_t lastTime_ = -1;
};

class TweenSystem {
 public:
  // Starts playing a new tween from this frame on.
  static void Add(const TweenPtr& t);
  // Advances every tween by this frame's time; run by the frame loop after routines.
  static void Update();
  static void KillAll();
  static size_t activeCount();
};

// Plugs the tween update into the frame loop. Safe to call more than once.
void InstallTweenSystem();

}  // namespace engine
