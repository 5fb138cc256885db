#include "game/ui/UILoading.h"

#include "engine/core/ComponentRegistry.h"

TILTRUN_COMPONENT(UILoading);
