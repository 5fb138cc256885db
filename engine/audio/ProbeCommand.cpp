#include "engine/audio/ProbeCommand.h"

#include <cstdio>
#include <iostream>
#include <ostream>

#include "engine/audio/AudioClip.h"

namespace engine {

int RunProbe(const std::vector<std::string>& files, std::ostream& out, std::ostream& err) {
  if (files.empty()) {
    err << "usage: tiltrun probe FILE.mp3...\n";
    return 2;
  }
  int status = 0;
  for (const std::string& file : files) {
    std::string error;
    std::shared_ptr<AudioClip> clip = AudioClip::Open(file, &error);
    if (!clip) {
      err << "probe: " << error << "\n";
      status = 1;
      continue;
    }
    clip->WaitUntilDecoded();
    char seconds[64];
    std::snprintf(seconds, sizeof seconds, "%.6f", clip->lengthSeconds());
    out << "file: " << file << "\n"
        << "sample rate: " << clip->frequency() << "\n"
        << "channels: " << clip->channels() << "\n"
        << "frames: " << clip->samples() << "\n"
        << "seconds: " << seconds << "\n";
    const std::string problem = clip->decodeProblem();
    if (!problem.empty()) err << "probe: " << file << ": warning: " << problem << "\n";
  }
  return status;
}

int RunProbeCommand(int argc, char** argv) {
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) files.emplace_back(argv[i]);
  return RunProbe(files, std::cout, std::cerr);
}

}  // namespace engine
