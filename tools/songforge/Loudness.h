#pragma once
// Loudness of the catalog's songs: measured with libebur128 (integrated loudness in LUFS, true
// peak in dBTP), and brought to one target with a gentle look-ahead limiter where a song's peaks
// would pass the ceiling, so the player never reaches for the volume between songs.
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace songforge {

struct LoudnessTarget {
  double integratedLufs = -16.0;
  double truePeakDbtp = -1.0;
};

struct LoudnessFigures {
  double integratedLufs = 0;
  double truePeakDbtp = 0;
};

// Measures interleaved float audio. False (with `error`) when libebur128 refuses the audio.
bool MeasureLoudness(std::span<const float> interleaved, int channels, int sampleRate, LoudnessFigures& out,
                     std::string& error);

// Measures an MP3 as a player hears it: every frame decoded by the game's own decoder, then
// measured. False (with `error`) when the file does not decode to its end.
bool MeasureMp3(const std::filesystem::path& mp3, LoudnessFigures& out, std::string& error);

// Scales stereo audio to the target's integrated loudness. Where that would put the peaks above
// `sampleCeilingDbfs` a look-ahead limiter (2 ms attack ahead of the peak, 80 ms release) turns
// them down smoothly; the gain is then corrected for what the limiter took away. Returns the
// figures of the result.
LoudnessFigures NormalizeLoudness(std::vector<float>& stereo, int sampleRate, const LoudnessTarget& target,
                                  double sampleCeilingDbfs);

// The limiter alone: every sample ends at or under `ceiling` (linear), gain changes are smooth.
void LimitPeaks(std::vector<float>& stereo, int sampleRate, float ceiling);

}  // namespace songforge
