/*
 * Fills a room record from the row the base call sets.
 */
#include "game/tables/RefRoom.h"

void RefRoom::LoadByLine(const CellMap& _value, int _line) {
  RefBase::LoadByLine(_value, _line);
  Index = GetInt("Index");
  Name = GetString("Name");
  ObjectNumber = GetInt("ObjectNumber");
}
