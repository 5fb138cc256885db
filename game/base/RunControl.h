#pragma once
// The run controller's operations, as the vehicle and the windows ask for them. The run
// controller (GameManager, game/flow) implements them: it changes the game phase and opens and
// closes the windows of a run, so the run and the windows call it through this and include
// neither the flow layer nor each other.
class GameManager;

class RunControl {
 public:
  // The run controller of the run scene: GameManager::Instance(), made on first use like it.
  static RunControl& Get();
  // The same without making one: none while there is no run controller.
  static RunControl* Find();

  virtual void ResetGame() = 0;
  virtual void GameReady() = 0;
  virtual void Revive() = 0;
  virtual void Continue() = 0;
  virtual void GameOver() = 0;
  // The vehicle has reached the end of the road: the phase is GameOver from now on; GameOver()
  // follows when its finish glide is done.
  virtual void RoadEnded() = 0;
  // The run scored `points` (0: only the streak changed); the display shows the new total and
  // the streak's multiplier.
  virtual void OnScore(int points, int multiplier) = 0;
  // Where the run stands: its score so far and whether it reached the end of the road (zero and
  // false with no vehicle).
  struct Standing {
    int score = 0;
    bool finished = false;
  };
  virtual Standing RunStanding() const = 0;

 protected:
  ~RunControl() = default;

 private:
  friend class GameManager;
  using Finder = RunControl* (*)(bool make);
  static inline Finder finder_ = nullptr;
};
