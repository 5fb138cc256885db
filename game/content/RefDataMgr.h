#pragma once
// Loads the reference tables. (The tables arrive with the data layer.)
#include "engine/routine/Routine.h"
#include "game/core/Singleton.h"

class RefDataMgr : public Singleton<RefDataMgr> {
 public:
  engine::Routine Init();
};
