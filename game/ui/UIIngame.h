#pragma once
// The in-game display: progress bar and tutorial hand.
#include "game/ui/BaseWindow.h"

class UIIngame : public BaseWindowWrapper<UIIngame> {
 public:
  // Where the progress bar stands, 0 to 1.
  float barValue = 0.0f;
  bool tutShown = false;
  bool isHideTut = false;

  void MoveBar(float value);
  void ActiveTut();
  // Hides the tutorial hand and starts the run: broadcasts Phase1.
  void HideTut();
};
