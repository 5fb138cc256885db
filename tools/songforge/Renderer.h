#pragma once
// Renders a MIDI file to 16-bit stereo PCM with FluidSynth and a General MIDI soundfont.
// The audio starts at MIDI time 0 (nothing is trimmed at the front, so a note at 10.000 s in the
// file sounds at 10.000 s in the audio); the end is trimmed to the last note's release and a
// short fade.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/songforge/Loudness.h"

namespace songforge {

struct RenderOptions {
  std::string soundfont;
  int sampleRate = 44100;
  double maxRelease = 1.5;          // longest ring kept after the last note ends, seconds
  double fade = 0.5;                // fade-out after the kept ring, seconds
  double silenceDb = -54;           // a ring below this level (relative to the song's peak) counts as silent
  LoudnessTarget loudness;          // every song is brought to this
  double sampleCeilingDbfs = -1.6;  // the limiter's ceiling for samples; true peaks land above it
};

struct Pcm {
  int sampleRate = 44100;
  int channels = 2;
  std::vector<int16_t> samples;  // interleaved
  size_t Frames() const { return samples.size() / channels; }
  double Seconds() const { return static_cast<double>(Frames()) / sampleRate; }
};

// True when this build can render (it was built with FluidSynth).
bool CanRender();

// The first soundfont of the usual Debian places that exists, or empty.
std::string FindSoundfont();

// `lastNoteOffSeconds` comes from the MIDI reader and says where the tail starts.
bool RenderMidi(std::span<const uint8_t> midi, double lastNoteOffSeconds, const RenderOptions& options, Pcm& out,
                std::string& error);
// The synthesiser's own output, interleaved stereo floats, before FinishAudio.
bool RenderRaw(std::span<const uint8_t> midi, double lastNoteOffSeconds, const RenderOptions& options,
               std::vector<float>& stereo, std::string& error);

// The pure part of rendering, for float stereo audio: find where the ring after `tailStart`
// falls silent, keep it up to `maxRelease`, fade over `fade`, drop the rest, then bring it to the
// target loudness, limiting peaks at the sample ceiling (NormalizeLoudness). Returns the 16-bit
// result.
Pcm FinishAudio(std::vector<float> stereo, int sampleRate, double tailStart, const RenderOptions& options);

}  // namespace songforge
