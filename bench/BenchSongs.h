#pragma once
// Long songs for the audio benchmarks, encoded once by lame from music-like PCM (a 4-minute piece
// repeated) and kept in BUILD/bench_songs, and the same streams without their Info frame (the
// first frame taken out), whose length a clip has to count.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/audio/ByteSource.h"
#include "engine/audio/MpegStream.h"
#include "engine/core/BuildPaths.h"
#include "tests/support/SongLikeAudio.h"

namespace benchsongs {

inline std::filesystem::path Dir() { return std::filesystem::path(TILTRUN_BINARY_DIR) / "bench_songs"; }

inline std::vector<char> ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// The PCM of a 4-minute music-like piece, made once.
inline const std::vector<char>& PiecePcm() {
  static const std::vector<char> pcm = [] {
    std::filesystem::create_directories(Dir());
    const std::filesystem::path wav = Dir() / "piece.wav";
    if (!testsupport::WriteSongLikeWav(wav.string(), 240)) std::exit(1);
    std::vector<char> bytes = ReadAll(wav);
    std::filesystem::remove(wav);
    bytes.erase(bytes.begin(), bytes.begin() + 44);  // the WAV header
    return bytes;
  }();
  return pcm;
}

// songNmin.mp3 of `minutes`, encoded by lame from the piece repeated (kept between runs).
inline std::filesystem::path Song(int minutes) {
  std::filesystem::create_directories(Dir());
  const std::filesystem::path mp3 = Dir() / ("song" + std::to_string(minutes) + "min.mp3");
  if (std::filesystem::exists(mp3)) return mp3;
  std::printf("encoding a %d-minute song with lame...\n", minutes);
  std::fflush(stdout);
  const std::filesystem::path part = mp3.string() + ".part";
  const std::string cmd =
      "lame --quiet --noreplaygain -r -s 44.1 --bitwidth 16 --signed --little-endian -m j - '" + part.string() + "'";
  FILE* pipe = popen(cmd.c_str(), "w");
  if (!pipe) std::exit(1);
  const std::vector<char>& pcm = PiecePcm();
  const std::size_t whole = pcm.size();
  std::size_t left = static_cast<std::size_t>(minutes) * 60 * 44100 * 4;
  while (left > 0) {
    const std::size_t n = std::min(left, whole);
    if (std::fwrite(pcm.data(), 1, n, pipe) != n) break;
    left -= n;
  }
  if (pclose(pipe) != 0 || left != 0) {
    std::fprintf(stderr, "lame failed\n");
    std::exit(1);
  }
  std::filesystem::rename(part, mp3);
  return mp3;
}

// The same stream without its Info frame: the length must then be found by reading the frames.
inline std::filesystem::path WithoutInfo(const std::filesystem::path& mp3) {
  const std::filesystem::path out = Dir() / (mp3.stem().string() + "-noinfo.mp3");
  if (std::filesystem::exists(out)) return out;
  std::string error;
  auto source = engine::OpenFileByteSource(mp3.string(), &error);
  engine::MpegStreamStart start;
  std::string why;
  if (!source || !engine::FindMpegStream(*source, &start, &why) || !start.hasInfoFrame) {
    std::fprintf(stderr, "%s: no Info frame to take out\n", mp3.c_str());
    std::exit(1);
  }
  std::vector<char> bytes = ReadAll(mp3);
  bytes.erase(bytes.begin() + start.firstFrame, bytes.begin() + start.firstFrame + start.header.frameBytes);
  std::ofstream(out, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return out;
}

}  // namespace benchsongs
