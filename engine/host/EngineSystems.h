#pragma once
// Plugs every engine module's per-frame work into the frame loop. Hosts call it once; calling it
// again changes nothing.
namespace engine {
void InstallEngineSystems();
// Headless hosts: a null audio device, advanced by the game clock, becomes the current device
// (unless a real one is). Audio time then follows game time exactly.
void InstallHeadlessAudio();
}  // namespace engine
