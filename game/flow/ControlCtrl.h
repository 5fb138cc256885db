#pragma once
// Samples the first touch once per fixed step while in game.
#include "engine/core/Math.h"
#include "game/base/Send.h"
#include "game/base/SingletonMonoBehavior.h"

class ControlCtrl : public SingletonMonoBehavior<ControlCtrl> {
 public:
  bool isDown = false;
  bool isFirstTouch = true;
  float minDelta = 2.5f;
  engine::Vec3 lastPosition{0, 0, 0};
  // The touch movement of the current fixed step, in screen pixels.
  static inline engine::Vec2 delta{0, 0};

  void Awake() override;
  void OnDestroy() override;
  void Init(const ObjArray& objs);
  void OnUpdate();

 private:
  bool registered_ = false;
};
