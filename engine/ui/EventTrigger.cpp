/*
 * Registers EventTrigger with the component registry, using the TILTRUN_COMPONENT macro.
 */
#include "engine/ui/EventTrigger.h"

#include "engine/core/ComponentRegistry.h"

namespace engine {

TILTRUN_COMPONENT(EventTrigger);

}  // namespace engine
