#pragma once
// The game's table loader: units, language, songs and rooms, one after another, at start-up.
#include "engine/routine/Routine.h"
#include "game/tables/BaseRefDataMgr.h"

class RefDataMgr : public BaseRefDataMgr<RefDataMgr> {
 public:
  // Routine: loads the four tables in order, each on the shared routine host, waiting for each.
  engine::Routine Init();
};
