#pragma once
// A saw sliding back and forth along a track of markers (a Catmull-Rom curve, 1.5 s a pass)
// while its blade spins 10 degrees a frame.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/FieldVisitor.h"

class ObsSaw : public engine::Behaviour {
 public:
  engine::ObjRef<engine::Transform> _objMove;
  engine::ObjRef<engine::Transform> _objRotate;
  std::vector<engine::ObjRef<engine::Transform>> _trPath;
  std::vector<engine::Vec3> _path;
  bool isRotate = false;
  void Start() override;
  void Update() override;
  void Fields(engine::FieldVisitor& v) override;
};
