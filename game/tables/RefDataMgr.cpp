/*
 * Loads the reference tables strictly one after another. Each list entry makes its routine only
 * when its turn comes; the loop hands it to the shared host and waits for it before going on.
 */
#include "game/tables/RefDataMgr.h"

#include <functional>
#include <vector>

#include "engine/core/Log.h"
#include "game/base/CoDelegator.h"
#include "game/tables/RefLanguage.h"
#include "game/tables/RefRoom.h"
#include "game/tables/RefSong.h"
#include "game/tables/RefUnits.h"

engine::Routine RefDataMgr::Init() {
  engine::Log::Info("RefDataMgr Init Start!!!");
  // The entries capture this, so the manager must live until the last load ends.
  std::vector<std::function<engine::Routine()>> loads = {
      [this] { return Co_LoadGeneric(RefUnits::cacheMap); },
      [this] { return Co_LoadGeneric(RefLanguage::cacheMap); },
      [this] { return Co_LoadGeneric(RefSong::cacheMap); },
      [this] { return Co_LoadGeneric(RefRoom::cacheMap); },
  };
  for (auto& load : loads) {
    engine::Coroutine running = CoDelegator::Coroutine(load());
    co_await running;
  }
  engine::Log::Info("RefDataMgr Init End!!!");
}
