/*
 * Builds short tones with loud clicks at chosen frames, has the lame program turn them into MP3
 * files, and finds those clicks again in decoded sound. A song accessor passes its settings to
 * Encoded, which synthesises the PCM, writes it as WAV, runs the encoder and caches the resulting
 * Song by name. All files share one temporary folder, created on first use and deleted at normal
 * process exit.
 */
#include "tests/engine/audio_fixtures.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>

#include "tests/support/RunProgram.h"

extern char** environ;

namespace audiotest {
namespace {

struct Folder {
  std::string path;
  Folder() {
    // mkdtemp replaces the six X characters in place, so the pattern must be a writable string and
    // becomes the real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "tiltrun-audio-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~Folder() {
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

// Low byte first, as WAV requires: 44100 (0xAC44) is written as 44 AC.
void Put16(std::ofstream& f, uint16_t v) { f.put(char(v & 0xFF)).put(char(v >> 8)); }
void Put32(std::ofstream& f, uint32_t v) {
  Put16(f, uint16_t(v & 0xFFFF));
  Put16(f, uint16_t(v >> 16));
}

}  // namespace

int Run(const std::vector<std::string>& argv) { return testsupport::RunProgram(argv); }

const std::string& TempDir() {
  static Folder folder;
  return folder.path;
}

// The tone peaks at no more than 0.06 of full scale, about 1966, so a click of 29000 stands far
// above it. Clicks are frame indices, not sample indices, and each must be below the frame count
// because it indexes the buffer directly.
std::vector<int16_t> TonePcm(int rate, int channels, int64_t frames, const std::vector<int64_t>& clicks) {
  std::vector<int16_t> pcm(static_cast<size_t>(frames * channels));
  for (int64_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    const double tone = 0.04 * std::sin(2 * M_PI * 220.0 * t) + 0.02 * std::sin(2 * M_PI * 331.0 * t);
    for (int c = 0; c < channels; ++c) pcm[size_t(i * channels + c)] = int16_t(std::lround(tone * 32767));
  }
  for (int64_t click : clicks)
    for (int c = 0; c < channels; ++c) pcm[size_t(click * channels + c)] = 29000;
  return pcm;
}

void WriteWav(const std::string& path, int rate, int channels, const std::vector<int16_t>& pcm) {
  std::ofstream f(path, std::ios::binary);
  const uint32_t data = uint32_t(pcm.size() * 2);
  f.write("RIFF", 4);
  // The RIFF size leaves out its own 8-byte header: 4 bytes for WAVE, 24 for the fmt chunk and 8
  // for the data header make 36. For 132317 stereo frames, data is 529268 and this field 529304.
  Put32(f, 36 + data);
  f.write("WAVEfmt ", 8);
  Put32(f, 16);
  Put16(f, 1);
  Put16(f, uint16_t(channels));
  Put32(f, uint32_t(rate));
  Put32(f, uint32_t(rate * channels * 2));
  Put16(f, uint16_t(channels * 2));
  Put16(f, 16);
  f.write("data", 4);
  Put32(f, data);
  f.write(reinterpret_cast<const char*>(pcm.data()), std::streamsize(data));
}

std::vector<unsigned char> ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), {});
}

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Only the name is the cache key, so a repeated name returns the first song whatever the other
// arguments say. Returned references stay valid because inserting into a std::map doesn't move its
// elements.
const Song& Encoded(const std::string& name, int rate, int channels, int64_t frames, const std::vector<int64_t>& clicks,
                    const std::vector<std::string>& lameOptions) {
  static std::mutex mutex;
  static std::map<std::string, Song> songs;
  // Held through the encoding too, so a second thread asking for the same song waits instead of
  // writing the same files.
  std::lock_guard<std::mutex> lock(mutex);
  auto it = songs.find(name);
  if (it != songs.end()) return it->second;

  Song song;
  song.wav = TempDir() + "/" + name + ".wav";
  song.path = TempDir() + "/" + name + ".mp3";
  song.rate = rate;
  song.channels = channels;
  song.frames = frames;
  song.clicks = clicks;
  WriteWav(song.wav, rate, channels, TonePcm(rate, channels, frames, clicks));
  std::vector<std::string> argv = {"lame", "--quiet", "--noreplaygain"};
  argv.insert(argv.end(), lameOptions.begin(), lameOptions.end());
  argv.push_back(song.wav);
  argv.push_back(song.path);
  // Throwing before the insertion leaves a failed song uncached, so a later call tries again.
  if (Run(argv) != 0) throw std::runtime_error("lame failed for " + name);
  return songs.emplace(name, song).first->second;
}

const Song& CbrSong() { return Encoded("cbr", 44100, 2, 132317, {22050, 55125, 127890}, {"-b", "128"}); }
const Song& VbrSong() { return Encoded("vbr", 44100, 2, 132317, {22050, 55125, 127890}, {"-V", "2"}); }
const Song& MonoSong() {
  return Encoded("mono22", 22050, 1, 66161, {11025, 27562, 63945}, {"-m", "m", "-b", "64", "--resample", "22.05"});
}
const Song& BigTagSong() {
  // lame accepts a picture by its signature; the rest of the bytes need not be an image.
  static const std::string picture = [] {
    const std::string path = TempDir() + "/cover.png";
    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (uint32_t i = 0; i < 300000; ++i) png.push_back(static_cast<unsigned char>((i * 7919u) >> 3));
    WriteBytes(path, png);
    return path;
  }();
  return Encoded("bigtag", 44100, 2, 132317, {22050, 55125, 127890},
                 {"-b", "128", "--ti", picture, "--tt", "Aurora", "--pad-id3v2-size", "70000"});
}
const Song& UntaggedSong() { return Encoded("untagged", 44100, 2, 132317, {22050}, {"-b", "128", "-t"}); }
const Song& LongSong() { return Encoded("long", 44100, 2, 40 * 44100 + 321, {44100, 30 * 44100}, {"-b", "128"}); }

// The window is clamped to the buffer; if no frame is left in it the result is -1. Equal peaks
// give the earliest frame, and in pure silence that is the first of the window, since bestValue
// starts below zero.
int64_t PeakNear(const std::vector<float>& interleaved, int channels, int64_t around, int64_t radius) {
  const int64_t frames = static_cast<int64_t>(interleaved.size()) / channels;
  int64_t best = -1;
  float bestValue = -1;
  for (int64_t i = std::max<int64_t>(0, around - radius); i <= std::min(frames - 1, around + radius); ++i) {
    const float v = std::fabs(interleaved[size_t(i * channels)]);
    if (v > bestValue) {
      bestValue = v;
      best = i;
    }
  }
  return best;
}

}  // namespace audiotest
