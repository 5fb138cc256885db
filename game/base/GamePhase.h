#pragma once

enum class GamePhase : int {
  None = 0,
  Ready = 1,
  Phase1 = 2,
  Phase2 = 3,
  Win = 4,
  Revive = 5,
  GameOver = 6,
};
