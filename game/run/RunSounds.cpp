/*
 * Builds the effects' samples in memory and plays them through a small pool of audio sources. Play
 * is the way in: it checks the sound switch, takes a source from FreeSource and asks Clip for the
 * sound, which has Make build it once and keeps it. Make mixes tones or noise into a Synth buffer,
 * which is then turned into a 16-bit mono clip.
 */
#include "game/run/RunSounds.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "game/songs/MusicCtrl.h"

using engine::AudioClip;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Synth {
  std::vector<float> out;
  explicit Synth(double seconds) : out(static_cast<size_t>(seconds * RunSounds::kRate), 0.0f) {}
  // A tone from `at` for `length` seconds: a sine with a little of its third harmonic, a 5 ms
  // attack and an exponential decay of `decay` seconds.
  void Tone(double at, double length, double hz, double level, double decay) {
    size_t from = static_cast<size_t>(at * RunSounds::kRate);
    size_t n = static_cast<size_t>(length * RunSounds::kRate);
    // The second test cuts off a tone that would run past the buffer. Samples are added, so
    // overlapping tones mix.
    for (size_t i = 0; i < n && from + i < out.size(); ++i) {
      double t = static_cast<double>(i) / RunSounds::kRate;
      // The last factor fades the final 10 ms to zero, so a tone that has not died away yet ends
      // without a click.
      double env = std::min(1.0, t / 0.005) * std::exp(-t / decay) * std::min(1.0, (length - t) / 0.01);
      double v = std::sin(2 * kPi * hz * t) + 0.25 * std::sin(2 * kPi * 3 * hz * t);
      out[from + i] += static_cast<float>(level * env * v);
    }
  }
  std::shared_ptr<AudioClip> Clip(const char* name) const {
    std::vector<int16_t> pcm(out.size());
    // Mixed tones can sum past 1, so samples are clamped before scaling: 1.2 would give 39320, too
    // big for int16_t.
    for (size_t i = 0; i < out.size(); ++i)
      pcm[i] = static_cast<int16_t>(std::lround(std::clamp(out[i], -1.0f, 1.0f) * 32767.0f));
    return AudioClip::FromSamples(name, RunSounds::kRate, 1, std::move(pcm));
  }
};

std::shared_ptr<AudioClip> Make(RunSfx sfx) {
  switch (sfx) {
    case RunSfx::tap: {
      Synth s(0.08);
      s.Tone(0, 0.08, 880, 0.5, 0.02);
      s.Tone(0, 0.08, 1760, 0.2, 0.01);
      return s.Clip("sfx_tap");
    }
    case RunSfx::coin: {
      Synth s(0.32);
      s.Tone(0, 0.08, 987.8, 0.4, 0.05);      // B5
      s.Tone(0.07, 0.25, 1318.5, 0.45, 0.1);  // E6
      return s.Clip("sfx_coin");
    }
    case RunSfx::crash: {
      Synth s(0.7);
      // Low-passed noise that dies away, over a falling thump.
      uint32_t seed = 0x1234567u;
      float low = 0;
      for (size_t i = 0; i < s.out.size(); ++i) {
        double t = static_cast<double>(i) / RunSounds::kRate;
        // The seed starts fixed and wraps modulo 2^32, so the noise is the same each time. Its top
        // 24 bits, which a float holds exactly, are scaled to [-1, 1).
        seed = seed * 1664525u + 1013904223u;
        float noise = static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) * 2.0f - 1.0f;
        low += 0.25f * (noise - low);
        // The phase is 70t - 30t^2 turns, so the pitch is 70 - 60t Hz: from 70 Hz down to 28 Hz at
        // 0.7 s.
        double thump = std::sin(2 * kPi * (70 - 30 * t) * t) * std::exp(-t / 0.15);
        s.out[i] = static_cast<float>((0.8 * low * std::exp(-t / 0.18) + 0.6 * thump) * std::min(1.0, t / 0.002));
      }
      return s.Clip("sfx_crash");
    }
    case RunSfx::revive: {
      Synth s(0.55);
      const double notes[] = {523.3, 659.3, 784.0, 1046.5};  // C5 E5 G5 C6
      // Each note starts 0.08 s after the one before and rings to the common end: the last starts
      // at 0.24 s and lasts 0.31 s.
      for (int i = 0; i < 4; ++i) s.Tone(0.08 * i, 0.55 - 0.08 * i, notes[i], 0.3, 0.15);
      return s.Clip("sfx_revive");
    }
    case RunSfx::finish: {
      Synth s(1.4);
      const double notes[] = {523.3, 659.3, 784.0, 1046.5};
      for (int i = 0; i < 4; ++i) s.Tone(0.06 * i, 1.4 - 0.06 * i, notes[i], 0.22, 0.5);
      return s.Clip("sfx_finish");
    }
    default:
      return nullptr;
  }
}

// The sources the effects play through, on one object that lives for the process.
engine::AudioSource* FreeSource() {
  static engine::ObjRef<engine::GameObject> holder;
  constexpr int kSources = 4;
  if (!holder) {
    holder = engine::GameObject::Create("RunSounds");
    engine::Object::DontDestroyOnLoad(holder.get());
    for (int i = 0; i < kSources; ++i) holder->AddComponent<engine::AudioSource>();
  }
  std::vector<engine::AudioSource*> sources;
  holder->GetComponents(sources);
  for (engine::AudioSource* s : sources)
    if (!s->isPlaying()) return s;
  // With every source busy they are reused in turn, and `next` remembers the turn between calls.
  static int next = 0;
  return sources.empty() ? nullptr : sources[static_cast<size_t>(next++ % static_cast<int>(sources.size()))];
}

}  // namespace

std::shared_ptr<AudioClip> RunSounds::Clip(RunSfx sfx) {
  static std::shared_ptr<AudioClip> clips[static_cast<int>(RunSfx::count)];
  auto& c = clips[static_cast<int>(sfx)];
  if (!c) c = Make(sfx);
  return c;
}

void RunSounds::Play(RunSfx sfx) {
  // Tested first, so nothing is synthesised while the switch is off. `played` counts only effects
  // that got both a source and a clip.
  if (!MusicCtrl::Instance()->IsSoundOn()) return;
  engine::AudioSource* source = FreeSource();
  auto clip = Clip(sfx);
  if (!source || !clip) return;
  source->SetClip(clip);
  source->SetVolume(kVolume);
  source->Play();
  ++played[static_cast<int>(sfx)];
}
