/*
 * Turns the wheel by a fixed angle each frame, whatever the frame time.
 */
#include "game/run/behaviours/WheelRotate.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"

TILTRUN_COMPONENT(WheelRotate);

void WheelRotate::Update() { transform()->Rotate({0, -5, 0}); }
