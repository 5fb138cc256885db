/*
 * Opens each named file as an audio clip, decodes it to the end, and writes its properties to one
 * stream and its problems to the other. RunProbeCommand only gathers the arguments and supplies
 * the standard streams; RunProbe does the work and its result becomes the exit status.
 */
#include "engine/audio/ProbeCommand.h"

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <ostream>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine {
namespace {
constexpr int64_t kChunk = 16384;
}  // namespace

int RunProbe(const std::vector<std::string>& files, std::ostream& out, std::ostream& err) {
  if (files.empty()) {
    err << "usage: tiltrun probe FILE.mp3...\n";
    return 2;
  }
  // Set to 1 by a file that does not open, and never set back, while the loop goes on to the later
  // files. Warnings leave it unchanged.
  int status = 0;
  for (const std::string& file : files) {
    std::string error;
    std::shared_ptr<AudioClip> clip = AudioClip::Open(file, &error);
    if (!clip) {
      err << "probe: " << error << "\n";
      status = 1;
      continue;
    }
    // Decoded through, as a player would, to find what the length alone does not show.
    std::vector<float> buffer(static_cast<size_t>(kChunk * clip->channels()));
    for (int64_t at = 0; at < clip->samples();) {
      const int64_t got = clip->ReadFramesWaiting(at, kChunk, buffer.data());
      // A read that yields nothing must end the loop: `at` would not move and the loop would never
      // finish.
      if (got <= 0) break;
      at += got;
    }
    char seconds[64];
    std::snprintf(seconds, sizeof seconds, "%.6f", clip->lengthSeconds());
    out << "file: " << file << "\n"
        << "sample rate: " << clip->frequency() << "\n"
        << "channels: " << clip->channels() << "\n"
        << "frames: " << clip->samples() << "\n"
        << "seconds: " << seconds << "\n";
    if (!clip->loadWarning().empty()) err << "probe: " << file << ": warning: " << clip->loadWarning() << "\n";
    // Asked for after the loop above, so that it can cover what the decoding ran into.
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
