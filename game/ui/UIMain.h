#pragma once
// The song list window. (The list itself comes with the windows of the game.)
#include "game/ui/BaseWindow.h"

class UIMain : public BaseWindowWrapper<UIMain> {
 public:
  // Every opening restarts the menu music: the last song played, from the beginning.
  void OnPreOpen() override;
  void OnOpen() override;
};
