/*
 * Fills a unit record from its row, and looks records up by id, where an unknown id gives null.
 */
#include "game/tables/RefUnits.h"

#include "engine/core/Log.h"

void RefUnits::LoadByLine(const CellMap& _value, int _line) {
  RefBase::LoadByLine(_value, _line);
  UnitsID = GetInt("UnitsID");
  Part = GetString("Part");
}

std::shared_ptr<RefUnits> RefUnits::GetRef(int taskId) {
  if (const auto* found = cacheMap.Find(taskId)) return *found;
  engine::Log::Error("error RefUnits key:" + std::to_string(taskId));
  return nullptr;
}
