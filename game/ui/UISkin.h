#pragma once
// The skin screen: a placeholder with a home button back to the song list.
#include "engine/ui/Button.h"
#include "game/ui/BaseWindow.h"

class UISkin : public BaseWindowWrapper<UISkin> {
 public:
  engine::ObjRef<engine::Button> homeBtn;
  void InitCtrl() override;
};
