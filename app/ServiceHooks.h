#pragma once
// Ties the game to the local outside SDKs where the game's own data decides: the haptics plugin
// behind the run's pulses, and where the remote configuration document is (remote_config.json
// next to the song catalog, found from the song table's links).
void InstallServiceHooks();
// The folder of a song link with "remote_config.json" in place of the file; empty when the link
// has no folder.
#include <string>
std::string RemoteConfigUrlBeside(const std::string& songLink);
