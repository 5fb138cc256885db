#include "game/core/Send.h"
