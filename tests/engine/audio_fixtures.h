#pragma once
// MP3 files made by the real encoder for the audio tests: PCM with a known frame count and
// clicks at known frames, written as WAV and encoded by `lame` into a temporary folder that
// lives as long as the test process.
#include <cstdint>
#include <string>
#include <vector>

namespace audiotest {

struct Song {
  std::string path;  // the MP3
  std::string wav;   // what the encoder was given
  int rate = 0;
  int channels = 0;
  int64_t frames = 0;           // frames the encoder was given
  std::vector<int64_t> clicks;  // frames holding a click
};

// Runs a program (no shell); returns its exit status, or -1 when it could not start.
int Run(const std::vector<std::string>& argv);

// A folder removed with everything in it when the process ends.
const std::string& TempDir();

// PCM for a song: a quiet tone with one-sample clicks at `clicks`.
std::vector<int16_t> TonePcm(int rate, int channels, int64_t frames, const std::vector<int64_t>& clicks);
void WriteWav(const std::string& path, int rate, int channels, const std::vector<int16_t>& pcm);
std::vector<unsigned char> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes);

// Encodes the song's PCM with lame and the given extra options (made once per name).
const Song& Encoded(const std::string& name, int rate, int channels, int64_t frames, const std::vector<int64_t>& clicks,
                    const std::vector<std::string>& lameOptions);

// The songs the tests share.
const Song& CbrSong();       // 128 kbit/s CBR with its Info frame, 44.1 kHz stereo
const Song& VbrSong();       // VBR -V 2
const Song& MonoSong();      // mono 22.05 kHz, 64 kbit/s
const Song& BigTagSong();    // a 300 KB picture and padding in an ID3v2 tag before the audio
const Song& UntaggedSong();  // no Info frame (lame -t)
const Song& LongSong();      // 40 s, for progressive decoding

// Frame of the largest |sample| of channel 0 within ±radius of `around`.
int64_t PeakNear(const std::vector<float>& interleaved, int channels, int64_t around, int64_t radius);

}  // namespace audiotest
