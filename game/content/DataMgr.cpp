/*
 * Init does nothing more than raise the singleton's initialised flag.
 */
#include "game/content/DataMgr.h"

void DataMgr::Init() { initialised = true; }
