#include "engine/host/EngineSystems.h"

#include "engine/audio/AudioClock.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/core/Time.h"
#include "engine/loop/FrameLoop.h"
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
    if (AudioDevice::Current() != device) return;
    device->AdvanceTicks(Time::deltaTicks(), Time::kTicksPerSecond);
    // The game clock leads here; the reading is kept for whoever shows or measures the timing.
    const AudioClockReading song = device->ReadClock();
    AudioClockFrame frame;
    frame.playing = song.hasVoice && song.playing && !song.loop;
    frame.heard = song.hasVoice ? song.time : 0.0;
    frame.frameTicks = Time::frameTicks();
    AudioClock::RecordFrame(frame);
  });
}

}  // namespace engine
