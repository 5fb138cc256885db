#pragma once
// The song-progress database. (The SQLite store arrives with the data layer.)
#include "game/core/Singleton.h"

class DataMgr : public Singleton<DataMgr> {
 public:
  void Init();
  bool initialised = false;
};
