#pragma once
// The pause window over a paused run: a dimmed screen that says the run is paused and how to go
// on; a tap anywhere (or Esc, P) resumes.
#include "engine/ui/Button.h"
#include "game/ui/BaseWindow.h"

class UIPause : public BaseWindowWrapper<UIPause> {
 public:
  engine::ObjRef<engine::Button> resumeBtn;
  void InitCtrl() override;
};
