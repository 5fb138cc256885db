#pragma once
// A row of the room table (the decorated rooms and how many objects each holds).
#include <string>

#include "game/content/D2TableMgr.h"
#include "game/content/RefBase.h"

class RefRoom : public RefBase {
 public:
  static inline RefCache<int, RefRoom> cacheMap;

  int Index = 0;
  std::string Name;
  int ObjectNumber = 0;

  std::string GetFirstKeyName() const override { return "Index"; }
  void LoadByLine(const CellMap& _value, int _line) override;
};
