/*
 * Init is a coroutine that finishes without doing any work.
 */
#include "game/content/RefDataMgr.h"

engine::Routine RefDataMgr::Init() { co_return; }
