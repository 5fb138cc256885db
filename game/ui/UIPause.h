#pragma once
// The pause window over a paused run: a dimmed screen that says the run is paused and how to go
// on. A finger put down anywhere on it (or Esc, P) starts the countdown back into the run; the
// finger it came with is already steering.
#include "engine/ui/EventTrigger.h"
#include "game/ui/BaseWindow.h"

class UIPause : public BaseWindowWrapper<UIPause> {
 public:
  engine::ObjRef<engine::EventTrigger> resumeArea;
  void InitCtrl() override;
};
