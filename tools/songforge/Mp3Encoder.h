#pragma once
// MP3 encoding with the LAME command-line encoder. LAME writes its gapless header (encoder delay
// and padding) by default, which lets the game's decoder return exactly the frames given here.
#include <filesystem>
#include <string>
#include <vector>

#include "tools/songforge/Renderer.h"

namespace songforge {

struct Mp3Options {
  std::string lame = "lame";  // program name or path
  int vbrQuality = 2;         // -V: 0 best .. 9 smallest
  std::string title;          // ID3 title, empty for none
};

// A RIFF/WAVE file of 16-bit PCM.
std::vector<uint8_t> WavBytes(const Pcm& pcm);

// Encodes `pcm` into `mp3`. The encoder writes to a temporary file renamed into place at the end,
// so `mp3` never exists half-written. The encoder runs without a shell: no name or path from the
// command line is ever interpreted.
bool EncodeMp3(const Pcm& pcm, const std::filesystem::path& mp3, const Mp3Options& options, std::string& error);

}  // namespace songforge
