#pragma once
// A row of the song table: the song's name (also its cache file name and the key everywhere),
// the link of its audio file and, in an optional column, the theme its run is drawn in. The
// cache enumerates songs in table order, which the song list shows.
#include <string>

#include "game/tables/D2TableMgr.h"
#include "game/tables/RefBase.h"

class RefSong : public RefBase {
 public:
  static inline RefCache<int, RefSong> cacheMap;

  int Index = 0;
  std::string Name;
  std::string Link;
  std::string Theme;  // empty: derived from the name (SongLook.h)

  std::string GetFirstKeyName() const override { return "Index"; }
  void LoadByLine(const CellMap& _value, int _line) override;
};
