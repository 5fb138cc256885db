#pragma once
// Drives one run of one song. (Placement, crashes and the finish arrive with the run.)
#include "game/core/SingletonMonoBehavior.h"

class GameManager : public SingletonMonoBehavior<GameManager> {
 public:
  void PlayGame();
};
