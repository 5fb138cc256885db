#include "engine/host/EngineSystems.h"

#include "engine/host/FrameLoop.h"
#include "engine/net/WebRequest.h"

namespace engine {

void InstallEngineSystems() {
  // Web requests advance before anything of the frame runs, so completions are seen this frame.
  FrameLoop::AddSystem(FrameStage::FrameStart, "net", [] { WebRequest::PumpAll(); });
}

}  // namespace engine
