#pragma once
// In a window a scripted finger becomes SDL mouse events, read by the host like a real mouse's:
// each Sync pushes the finger's press, move and lift since the last Sync as events (call it once a
// frame, before the host reads its events; SdlHostOptions::beforeFrame is read the frame after).
#include "engine/host/HeadlessHost.h"

namespace engine {

class SdlFingerMirror {
 public:
  void Sync(const ScriptedPointer& finger);

 private:
  int x_ = -1, y_ = -1;
  bool down_ = false;
};

}  // namespace engine
