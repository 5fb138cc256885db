#pragma once
// A row of the number-unit table: the suffix of a power of a thousand (1 K, 2 M, 3 B, ...),
// used when big numbers are shown short.
#include <memory>
#include <string>

#include "game/tables/D2TableMgr.h"
#include "game/tables/RefBase.h"

class RefUnits : public RefBase {
 public:
  static inline RefCache<int, RefUnits> cacheMap;

  int UnitsID = 0;
  std::string Part;

  std::string GetFirstKeyName() const override { return "UnitsID"; }
  void LoadByLine(const CellMap& _value, int _line) override;

  // The record of an id, or null after the error log "error RefUnits key:<id>".
  static std::shared_ptr<RefUnits> GetRef(int taskId);
};
