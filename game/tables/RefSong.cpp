/*
 * Fills a song record from its row; the base call comes first because the getters read the row it
 * stores.
 */
#include "game/tables/RefSong.h"

void RefSong::LoadByLine(const CellMap& _value, int _line) {
  RefBase::LoadByLine(_value, _line);
  Index = GetInt("Index");
  Name = GetString("Name");
  Link = GetString("Link");
  Theme = GetOptionalString("Theme");
}
