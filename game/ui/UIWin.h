#pragma once
// The result window. (Grading and recommendations come with the windows of the game.)
#include "game/ui/BaseWindow.h"

class UIWin : public BaseWindowWrapper<UIWin> {
 public:
  void OnOpen() override;
};
