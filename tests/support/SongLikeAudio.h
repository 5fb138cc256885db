#pragma once
// A stereo 44.1 kHz WAV that sounds enough like a song (chords changing every two seconds, a bass
// line, a beat with a little noise) that an encoder spends its bits the way it would on music.
// For the loading benchmarks.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace testsupport {

inline bool WriteSongLikeWav(const std::string& path, int seconds) {
  const int rate = 44100;
  const int64_t frames = int64_t(seconds) * rate;
  std::ofstream f(path, std::ios::binary);
  auto put = [&f](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) f.put(char((v >> (8 * i)) & 0xFF));
  };
  const uint32_t data = uint32_t(frames * 4);
  f.write("RIFF", 4);
  put(36 + data, 4);
  f.write("WAVEfmt ", 8);
  put(16, 4), put(1, 2), put(2, 2), put(rate, 4), put(rate * 4, 4), put(4, 2), put(16, 2);
  f.write("data", 4);
  put(data, 4);
  const double roots[] = {220.0, 174.6, 261.6, 196.0};
  uint32_t noise = 12345;
  std::vector<int16_t> block;
  block.reserve(2 * 4096);
  for (int64_t i = 0; i < frames; ++i) {
    const double t = double(i) / rate;
    const double root = roots[int64_t(t / 2) % 4];
    const double beat = std::fmod(t, 0.5);
    noise = noise * 1664525u + 1013904223u;
    const double hit = std::exp(-beat * 30) * ((noise >> 9) / double(1 << 23) - 0.5);
    const double chord = std::sin(2 * M_PI * root * t) + 0.6 * std::sin(2 * M_PI * root * 1.25 * t) +
                         0.5 * std::sin(2 * M_PI * root * 1.5 * t);
    const double bass = std::sin(2 * M_PI * root / 2 * t) * (0.6 + 0.4 * std::exp(-beat * 8));
    const double l = 0.18 * chord + 0.25 * bass + 0.5 * hit;
    const double r = 0.15 * chord + 0.25 * bass + 0.45 * hit;
    block.push_back(int16_t(std::lround(std::clamp(l, -1.0, 1.0) * 32000)));
    block.push_back(int16_t(std::lround(std::clamp(r, -1.0, 1.0) * 32000)));
    if (block.size() == block.capacity() || i + 1 == frames) {
      f.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size() * 2));
      block.clear();
    }
  }
  return static_cast<bool>(f);
}

}  // namespace testsupport
