/*
 * Places the run-up strip and the ground from the vehicle's position once a frame. The strip
 * follows the road distance along the path, while the ground follows the world position in x and z
 * only.
 */
#include "game/run/RunUpLook.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Transform.h"
#include "game/run/PathFollower.h"

using namespace engine;

TILTRUN_COMPONENT(RunUpLook);

void RunUpLook::Fields(FieldVisitor& v) {
  Behaviour::Fields(v);
  v("path", path);
  v("player", player);
  v("strip", strip);
  v("ground", ground);
  v("stripLength", stripLength);
  v("behind", behind);
  v("groundStep", groundStep);
}

float RunUpLook::StripCentre(float d, float stripLength, float behind) {
  // With length 4000 and 300 behind, d = -5000 gives centre -3300, a strip from -5300 to -1300.
  // From d = -3700 on the centre stays at -2000, so the far end rests at 0.
  return std::min(-stripLength / 2, d - behind + stripLength / 2);
}

void RunUpLook::LateUpdate() {
  if (!path || !player) return;
  const float d = player->distanceTravelled;
  if (strip) {
    const float c = StripCentre(d, stripLength, behind);
    strip->SetPosition(path->GetPointAtDistance(c, EndOfPathInstruction::Stop));
    strip->SetRotation(path->GetRotationAtDistance(c, EndOfPathInstruction::Stop));
  }
  // A step of 0 would divide by zero below, so it leaves the ground where it is.
  if (ground && groundStep > 0) {
    const Vec3 at = player->transform()->position();
    Vec3 g = ground->position();
    g.x = std::round(at.x / groundStep) * groundStep;
    g.z = std::round(at.z / groundStep) * groundStep;
    ground->SetPosition(g);
  }
}
