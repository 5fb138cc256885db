#pragma once
// Keeps the run-up looking like a road however long it is. A long song starts far back on the
// straight before the road's first point, further than the scene's one strip of road and its
// ground reach, so each frame the strip is slid along the straight to lie under and ahead of the
// vehicle (never past the road's first point) and the ground is moved under it in coarse steps.
#include "engine/core/Component.h"
#include "engine/core/FieldVisitor.h"
#include "engine/path/BezierPath.h"

class PathFollower;

class RunUpLook : public engine::Behaviour {
 public:
  engine::ObjRef<engine::BezierPath> path;
  engine::ObjRef<PathFollower> player;
  engine::ObjRef<engine::Transform> strip;   // the run-up strip, centred on its own position
  engine::ObjRef<engine::Transform> ground;  // a flat plane far wider than the fog's reach
  float stripLength = 4000.0f;
  float behind = 300.0f;       // how much of the strip stays behind the vehicle
  float groundStep = 1000.0f;  // the ground moves only by whole steps, so it never creeps

  unsigned UpdatePhases() const override { return kUsesLateUpdate; }
  void LateUpdate() override;
  void Fields(engine::FieldVisitor& v) override;

  // Where the strip's centre lies for a vehicle at road distance d (pure, for tests).
  static float StripCentre(float d, float stripLength, float behind);
};
