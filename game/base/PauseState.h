#pragma once
// Where a pause stands, for the vehicle (game/run), which steers by it: it sits below the pause
// controller (PauseCtrl, game/ui), which keeps it.
class PauseCtrl;

class PauseState {
 public:
  // The finger steers the car: no pause, or the countdown back into the run.
  static bool SteeringOn() { return !paused_ || countingDown_; }
  // The countdown back into a paused run: the car holds the lean it has when a finger lifts.
  static bool CountingDown() { return countingDown_; }

 private:
  friend class PauseCtrl;
  static inline bool paused_ = false;
  static inline bool countingDown_ = false;
};
