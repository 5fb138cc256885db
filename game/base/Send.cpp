#include "game/base/Send.h"
