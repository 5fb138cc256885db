/*
 * Advances tweens in whole ticks, once per Update. Advance uses up the delay, begins the tween,
 * moves its elapsed time and has GotoTicks turn that into a loop number and an eased progress for
 * the apply action. A Sequence has its own GotoTicks, which sets a playhead and drives its child
 * tweens from it, so children leave the registry and follow the sequence's clock. Update drops a
 * tween once Advance returns true.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/loop/FrameLoop.h"

namespace engine {
namespace {

// Update holds a reference into `active` while it advances a tween, so `active` must not grow
// while `updating` is set; Add sends new tweens to `added` instead.
struct Registry {
  std::vector<TweenPtr> active;
  std::vector<TweenPtr> added;  // made during the update; first advanced next frame
  bool updating = false;
};

Registry& R() {
  static Registry r;
  return r;
}

// Zero and negative times become 0, so delays and durations never start out below zero.
int64_t ToTicks(float seconds) { return seconds > 0 ? Time::SecondsToTicks(seconds) : 0; }

}  // namespace

Tween::Tween(float duration, Begin begin, Apply apply, Measure measure)
    : duration_(duration),
      durationTicks_(ToTicks(duration)),
      begin_(std::move(begin)),
      apply_(std::move(apply)),
      measure_(std::move(measure)) {}

TweenPtr Tween::SetEase(Ease e) {
  ease_ = e;
  return shared_from_this();
}
TweenPtr Tween::SetLoops(int loops, LoopType type) {
  // 0 loops counts as 1; a negative count means endless, which TotalTicks reports as -1.
  loops_ = loops == 0 ? 1 : loops;
  loopType_ = type;
  return shared_from_this();
}
TweenPtr Tween::SetDelay(float seconds) {
  delayTicks_ = ToTicks(seconds);
  return shared_from_this();
}
TweenPtr Tween::SetSpeedBased(bool on) {
  speedBased_ = on;
  return shared_from_this();
}
TweenPtr Tween::OnUpdate(Callback fn) {
  onUpdate_ = std::move(fn);
  return shared_from_this();
}
TweenPtr Tween::OnComplete(Callback fn) {
  onComplete_ = std::move(fn);
  return shared_from_this();
}
TweenPtr Tween::SetTarget(Object* target) {
  ObjRefBase r;
  r.setRaw(target);
  targets_.push_back(r);
  return shared_from_this();
}

float Tween::Duration() const { return static_cast<float>(Time::TicksToSeconds(durationTicks_)); }
float Tween::Elapsed() const { return static_cast<float>(Time::TicksToSeconds(elapsed_)); }
int Tween::CompletedLoops() const {
  if (durationTicks_ <= 0) return completed_ ? loops_ : 0;
  // With a duration of 100 ticks and 3 loops, 250 elapsed ticks give 2 completed loops.
  int64_t n = elapsed_ / durationTicks_;
  return static_cast<int>(loops_ > 0 ? std::min<int64_t>(n, loops_) : n);
}

int64_t Tween::TotalTicks() const { return loops_ < 0 ? -1 : durationTicks_ * loops_; }

bool Tween::TargetsAlive() const {
  for (auto& t : targets_)
    if (!t.raw()) return false;
  return true;
}

// Runs the begin action once, on the first step past the delay. False means it declined, and the
// caller then drops the tween.
bool Tween::EnsureBegun() {
  if (begun_) return true;
  begun_ = true;
  if (begin_ && !begin_()) return false;
  if (speedBased_) {
    // The duration given was a speed: the time follows from the distance to cover.
    float distance = measure_ ? std::abs(measure_()) : 0.0f;
    float seconds = duration_ > 0 ? distance / duration_ : 0.0f;
    durationTicks_ = ToTicks(seconds);
  }
  return true;
}

void Tween::GotoTicks(int64_t e) {
  int64_t total = TotalTicks();
  int loop;
  float u;
  // The end needs its own case: with 3 loops of 100 ticks, e = 300 would otherwise divide into
  // loop 3 at progress 0, where loop 2 at progress 1 is wanted. Within the run, e = 250 gives loop
  // 2 at 0.5.
  if (durationTicks_ <= 0 || (total >= 0 && e >= total)) {
    loop = (loops_ > 0 ? loops_ : 1) - 1;
    u = 1.0f;
  } else {
    loop = static_cast<int>(e / durationTicks_);
    u = static_cast<float>(static_cast<double>(e % durationTicks_) / static_cast<double>(durationTicks_));
  }
  // Odd yoyo loops retrace the same curve from its end, so a yoyo of 2 loops finishes at eased
  // progress 0, back where it began.
  bool backwards = loopType_ == LoopType::Yoyo && (loop % 2) == 1;
  float p = backwards ? EaseValue(ease_, 1.0f - u) : EaseValue(ease_, u);
  if (apply_) apply_(p, loopType_ == LoopType::Incremental ? loop : 0);
  if (onUpdate_) onUpdate_();
}

void Tween::Finish() {
  completed_ = true;
  // Moved to a local first, so the action stays alive while it runs even if it sets a new one.
  if (auto fn = std::move(onComplete_)) fn();
}

// Returns true when the tween is over, whether finished or killed, and can leave the registry.
bool Tween::Advance(int64_t dt) {
  if (!IsActive()) return true;
  if (!TargetsAlive()) {
    killed_ = true;
    return true;
  }
  if (delayTicks_ > 0) {
    delayTicks_ -= dt;
    if (delayTicks_ > 0) return false;
    // A delay of 30 ticks met by a step of 50 leaves -20, so 20 ticks go into the tween and no
    // time is lost.
    dt = -delayTicks_;  // the part of the step that is past the delay
    delayTicks_ = 0;
  }
  if (!EnsureBegun()) {
    killed_ = true;
    return true;
  }
  elapsed_ += dt;
  GotoTicks(elapsed_);
  if (killed_) return true;  // killed from its own update action
  int64_t total = TotalTicks();
  if (total >= 0 && elapsed_ >= total) {
    Finish();
    return true;
  }
  return false;
}

// A plain kill leaves values where they are and runs no completion action. Completing skips any
// remaining delay, and is refused when a target is gone.
void Tween::Kill(bool complete) {
  if (!IsActive()) return;
  if (complete && TargetsAlive()) {
    if (!EnsureBegun()) {
      killed_ = true;
      return;
    }
    // Read after EnsureBegun, which may have set the duration from a speed.
    int64_t total = TotalTicks();
    elapsed_ = total >= 0 ? total : durationTicks_;
    GotoTicks(elapsed_);
    Finish();
    return;
  }
  killed_ = true;
}

// --- sequences ---------------------------------------------------------------------------------

std::shared_ptr<Sequence> Sequence::Create() {
  auto s = std::make_shared<Sequence>();
  TweenSystem::Add(s);
  return s;
}

Sequence::Sequence() : Tween(0.0f, {}, {}) { ease_ = Ease::Linear; }

void Sequence::Place(int64_t start, const TweenPtr& t) {
  if (!t) return;
  t->inSequence_ = true;  // the system stops advancing it on its own
  int64_t total = t->TotalTicks();
  // A child at start 100 with a delay of 20 and 2 loops of 50 ends at 220. An endless child counts
  // as one cycle, since the sequence needs a finite length.
  int64_t end = start + t->delayTicks_ + (total >= 0 ? total : t->durationTicks_);
  items_.push_back({start, t, {}});
  lastStart_ = start;
  end_ = std::max(end_, end);
  durationTicks_ = end_;
}

std::shared_ptr<Sequence> Sequence::Append(const TweenPtr& t) {
  Place(end_, t);
  return self();
}
std::shared_ptr<Sequence> Sequence::Join(const TweenPtr& t) {
  // Starts with the tween placed last, even if that came from Insert; intervals and callbacks do
  // not move this point.
  Place(lastStart_, t);
  return self();
}
std::shared_ptr<Sequence> Sequence::Insert(float atSeconds, const TweenPtr& t) {
  Place(ToTicks(atSeconds), t);
  return self();
}
std::shared_ptr<Sequence> Sequence::AppendInterval(float seconds) {
  end_ += ToTicks(seconds);
  durationTicks_ = end_;
  return self();
}
std::shared_ptr<Sequence> Sequence::AppendCallback(Callback fn) {
  items_.push_back({end_, nullptr, std::move(fn)});
  return self();
}

void Sequence::GotoTicks(int64_t e) {
  int64_t total = TotalTicks();
  int64_t t;
  if (durationTicks_ <= 0 || (total >= 0 && e >= total)) {
    t = durationTicks_;
  } else {
    int64_t loop = e / durationTicks_;
    t = e % durationTicks_;
    if (loop > 0 && t == 0) t = 0;
    // In a yoyo of 100 ticks, e = 130 is tick 30 of loop 1, so the playhead stands at 70.
    if (loopType_ == LoopType::Yoyo && (loop % 2) == 1) t = durationTicks_ - t;
  }
  PlayAt(t);
  if (onUpdate_) onUpdate_();
}

void Sequence::PlayAt(int64_t t) {
  if (t < lastTime_) {
    // A new loop: items play again from their start values.
    for (auto& it : items_) it.done = false;
  }
  lastTime_ = t;
  for (size_t i = 0; i < items_.size(); ++i) {
    Item& it = items_[i];
    if (it.done || t < it.start) continue;
    if (!it.tween) {
      it.done = true;
      if (it.callback) it.callback();
      continue;
    }
    Tween& tw = *it.tween;
    if (tw.killed_ || !tw.TargetsAlive()) {
      it.done = true;
      continue;
    }
    // Time within the child: playhead 150, start 100 and delay 20 give 30. A negative value leaves
    // the child unbegun until its turn comes.
    int64_t local = t - it.start - tw.delayTicks_;
    if (local < 0) continue;
    if (!tw.EnsureBegun()) {
      it.done = true;
      continue;
    }
    int64_t total = tw.TotalTicks();
    if (total < 0) total = tw.durationTicks_;
    // Clamped so that a frame which overshoots still applies the exact end state.
    tw.elapsed_ = std::min(local, total);
    tw.GotoTicks(tw.elapsed_);
    if (local >= total) {
      it.done = true;
      // Called in place, not moved out as in Finish, so it is still there when the sequence loops.
      if (tw.onComplete_) tw.onComplete_();
    }
  }
}

// --- the system --------------------------------------------------------------------------------

void TweenSystem::Add(const TweenPtr& t) {
  if (!t) return;
  if (R().updating) R().added.push_back(t);
  else R().active.push_back(t);
}

void TweenSystem::Update() {
  Registry& r = R();
  int64_t dt = Time::SecondsToTicks(Time::deltaTime());
  r.updating = true;
  // Index loop: completion actions may add tweens (they go to `added`).
  for (size_t i = 0; i < r.active.size(); ++i) {
    TweenPtr& t = r.active[i];
    // Slots are emptied, not erased, so the indices hold during the loop. A child dropped here
    // lives on through its sequence's item.
    if (t->inSequence_ || t->Advance(dt)) t.reset();
  }
  r.updating = false;
  std::erase_if(r.active, [](const TweenPtr& t) { return t == nullptr; });
  for (auto& t : r.added) r.active.push_back(std::move(t));
  r.added.clear();
}

void TweenSystem::KillAll() {
  for (auto& t : R().active)
    if (t) t->killed_ = true;
  R().active.clear();
  R().added.clear();
}

size_t TweenSystem::activeCount() {
  size_t n = 0;
  // A child can stay in `active` until the next Update, so it is filtered out here.
  for (auto& t : R().active) n += t && t->IsActive() && !t->inSequence_;
  return n + R().added.size();
}

void InstallTweenSystem() {
  // The check keeps a repeated call from registering Update twice, which would advance tweens at
  // double speed.
  if (!FrameLoop::HasSystem("tween")) FrameLoop::AddSystem(FrameStage::AfterRoutines, "tween", &TweenSystem::Update);
}

}  // namespace engine
