#pragma once
// A row of the room table (the decorated rooms and how many objects each holds).
#include <string>

#include "game/tables/D2TableMgr.h"
#include "game/tables/RefBase.h"

class RefRoom : public RefBase {
 public:
  static inline RefCache<int, RefRoom> cacheMap;

  int Index = 0;
  std::string Name;
  int ObjectNumber = 0;

  std::string GetFirstKeyName() const override { return "Index"; }
  void LoadByLine(const CellMap& _value, int _line) override;
};
