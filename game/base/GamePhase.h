#pragma once
// The game phase. GameStateCtrl (game/flow) holds it, and the flow layer alone changes it; the
// run, the windows and the song timeline sit below the flow and read it through CurrentPhase.
enum class GamePhase : int {
  None = 0,
  Ready = 1,
  Phase1 = 2,
  Phase2 = 3,
  Win = 4,
  Revive = 5,
  GameOver = 6,
};

// True outside Phase1 and Phase2: None, Ready and Revive as a mask over the values, plus Win
// and GameOver.
bool IsNotInGame(GamePhase phase);

class GameStateCtrl;

class CurrentPhase {
 public:
  // The phase of GameStateCtrl::Instance(), which makes one on first use.
  static GamePhase Get();
  static bool IsNotInGame() { return ::IsNotInGame(Get()); }
  // The same without making one: None while there is no GameStateCtrl.
  static GamePhase Peek();

 private:
  friend class GameStateCtrl;
  using Reader = GamePhase (*)(bool make);
  static inline Reader reader_ = nullptr;
};
