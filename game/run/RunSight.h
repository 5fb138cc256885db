#pragma once
// What a player can make out of the run on screen: a point in the main camera's view (in front of
// it and inside the screen's edges) and clear enough of the fog to tell its colour. The bot sees
// only such obstacles, and the camera's cut away from the car is held to the same.
#include "engine/core/Math.h"

namespace RunSight {

// Fog factor (1 clear, 0 fully fogged) below which an obstacle's colour no longer reads.
inline constexpr float kReadableFog = 0.3f;
// The share of the screen's height at the top that the in-game display covers (progress bar,
// score, pause button).
inline constexpr float kHudTop = 0.19f;

// `margin`: the share of the screen at each edge that does not count (and at the top, kHudTop).
bool Readable(const engine::Vec3& world, float margin = 0.02f);
// Where the point is in the main camera's view: x, y from 0 to 1 across the screen, z the
// distance in front of the camera; z below 0 without a camera.
engine::Vec3 Viewport(const engine::Vec3& world);

}  // namespace RunSight
