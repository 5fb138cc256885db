#pragma once
// `tiltrun probe FILE.mp3...`: prints each file as the game sees it once loaded as a song clip,
//
//   file: songs/Aurora.mp3
//   sample rate: 44100
//   channels: 2
//   frames: 7938000
//   seconds: 180.000000
//
// or, on stderr, why it cannot be loaded. Exit status 0 when every file loads, 1 when one does
// not, 2 for a usage error.
#include <iosfwd>
#include <string>
#include <vector>

namespace engine {

// argv[0] is the sub-command's name ("probe"), the files follow.
int RunProbeCommand(int argc, char** argv);

// The same with the streams given (for tests).
int RunProbe(const std::vector<std::string>& files, std::ostream& out, std::ostream& err);

}  // namespace engine
