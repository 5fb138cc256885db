#include "engine/host/EngineSystems.h"

#include "engine/audio/NullAudioDevice.h"
#include "engine/core/Time.h"
#include "engine/host/FrameLoop.h"
#include "engine/net/WebRequest.h"
#include "engine/physics/Physics.h"
#include "engine/tween/Tween.h"

namespace engine {

void InstallEngineSystems() {
  // Web requests advance before anything of the frame runs, so completions are seen this frame.
  FrameLoop::AddSystem(FrameStage::FrameStart, "net", [] { WebRequest::PumpAll(); });
  InstallPhysicsSystem();
  InstallTweenSystem();
}

void InstallHeadlessAudio() {
  static NullAudioDevice* device = new NullAudioDevice(48000);  // lives for the process
  if (!AudioDevice::Current()) AudioDevice::SetCurrent(device);
  FrameLoop::AddSystem(FrameStage::FrameStart, "audio", [] {
    if (AudioDevice::Current() == device) device->AdvanceTicks(Time::deltaTicks(), Time::kTicksPerSecond);
  });
}

}  // namespace engine
