#include "game/base/RunControl.h"

// The game library always links GameManager, which sets the finder before main runs.
RunControl& RunControl::Get() { return *finder_(true); }

RunControl* RunControl::Find() { return finder_(false); }
