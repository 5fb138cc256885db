#pragma once
// Plugs every engine module's per-frame work into the frame loop. Hosts call it once; calling it
// again changes nothing.
namespace engine {
void InstallEngineSystems();
}
