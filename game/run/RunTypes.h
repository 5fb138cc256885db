#pragma once
// Small records of a run: speed sections, drag sides, placed obstacles.
#include <cstdint>

#include "engine/core/GameObject.h"

enum class TypeSpeed : std::int32_t { nomarl = 0, fast = 1 };

enum class TypeDrag : std::int32_t { none = 0, left = 1, right = 2 };

// One speed section of the road.
struct Road {
  float _dst = 0.0f;   // road distance where the section begins
  float _time = 0.0f;  // seconds spent in it
  TypeSpeed typeSpeed = TypeSpeed::nomarl;
};

// One placed obstacle: where it stands and which template it is. Its object is made when the
// vehicle comes near and goes once the vehicle has passed it, so an obstacle far ahead costs
// this record and nothing else.
struct Obs {
  float _dst = 0.0f;
  engine::ObjRef<engine::GameObject> _objObs;
  int _template = 0;  // position in ResourceManager::_obstacles
  engine::Vec3 _pos{0, 0, 0};
  engine::Quat _rot{1, 0, 0, 0};
  bool _made = false;  // its object was made (it may be gone since)
};
