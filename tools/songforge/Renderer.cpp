/*
 * Renders MIDI data to 16-bit stereo PCM with FluidSynth. RenderMidi chains two stages: RenderRaw
 * plays the data into a float buffer with spare time after the last note, and FinishAudio trims
 * that tail, fades it, evens the loudness and converts the samples. Builds without FluidSynth get
 * the same functions, but the render calls fail with a message, and CanRender tells the two cases
 * apart.
 */
#include "tools/songforge/Renderer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>

#include "engine/core/Log.h"

#if SONGFORGE_HAS_FLUIDSYNTH
#include <fluidsynth.h>
#endif

namespace songforge {

// The first existing file wins, so the list is in order of preference. The result is empty if none
// exists, and RenderRaw refuses an empty soundfont.
std::string FindSoundfont() {
  static const char* kPlaces[] = {
      "/usr/share/sounds/sf2/FluidR3_GM.sf2",
      "/usr/share/sounds/sf2/default-GM.sf2",
      "/usr/share/soundfonts/FluidR3_GM.sf2",
      "/usr/share/soundfonts/default.sf2",
  };
  for (const char* p : kPlaces) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(p, ec)) return p;
  }
  return {};
}

// Expects interleaved left and right samples. The order of steps matters: loudness is adjusted on
// the trimmed and faded sound, and conversion to integers comes last.
Pcm FinishAudio(std::vector<float> stereo, int rate, double tailStart, const RenderOptions& options) {
  const size_t frames = stereo.size() / 2;
  float peak = 0;
  for (float s : stereo) peak = std::max(peak, std::fabs(s));

  // Where the ring after the last note falls under the silence level for good.
  const size_t tailFrame = std::min(frames, static_cast<size_t>(std::max(0.0, tailStart) * rate));
  const size_t maxKeep = std::min(frames, tailFrame + static_cast<size_t>(options.maxRelease * rate));
  // The threshold is relative to the loudest sample, so the cut does not depend on the render
  // level: silenceDb of -60 gives peak * 0.001.
  const float silent = peak * static_cast<float>(std::pow(10.0, options.silenceDb / 20.0));
  size_t keep = maxKeep;
  // Walks back from the longest allowed tail to the last frame in which either channel is louder
  // than the threshold. It stops at tailFrame at the latest, so nothing before the last note's end
  // is cut, even in a wholly silent buffer.
  for (size_t f = maxKeep; f > tailFrame; --f) {
    if (std::fabs(stereo[2 * (f - 1)]) > silent || std::fabs(stereo[2 * (f - 1) + 1]) > silent) break;
    keep = f - 1;
  }
  const size_t fadeFrames = static_cast<size_t>(options.fade * rate);
  // The fade runs over the frames after keep and is shorter if the buffer ends first. With a fade
  // of zero the loop below does not run, so it never divides by zero.
  const size_t total = std::min(frames, keep + fadeFrames);
  stereo.resize(total * 2);
  for (size_t f = keep; f < total; ++f) {
    // A raised-cosine fade: no click at either end.
    const double x = static_cast<double>(f - keep) / static_cast<double>(fadeFrames);
    const auto g = static_cast<float>(0.5 * (1.0 + std::cos(M_PI * x)));
    stereo[2 * f] *= g;
    stereo[2 * f + 1] *= g;
  }

  // Songs of the catalog play one after another: bring them to one loudness.
  NormalizeLoudness(stereo, rate, options.loudness, options.sampleCeilingDbfs);

  Pcm out;
  out.sampleRate = rate;
  out.channels = 2;
  out.samples.resize(stereo.size());
  for (size_t i = 0; i < stereo.size(); ++i) {
    // Scaling by 32767 on both sides maps -1.0 to -32767 and keeps the result within int16_t.
    const double v = std::clamp(static_cast<double>(stereo[i]), -1.0, 1.0) * 32767.0;
    out.samples[i] = static_cast<int16_t>(std::lround(v));
  }
  return out;
}

#if SONGFORGE_HAS_FLUIDSYNTH

namespace {

void ForwardLog(int level, const char* message, void*) {
  if (level == FLUID_PANIC || level == FLUID_ERR) {
    engine::Log::Error(std::string("fluidsynth: ") + message);
  } else if (level == FLUID_WARN) {
    engine::Log::Warning(std::string("fluidsynth: ") + message);
  }
}

// FluidSynth builds shared tables when the first synth is made; make synths one at a time.
std::mutex& SynthCreation() {
  static std::mutex m;
  return m;
}

}  // namespace

bool CanRender() { return true; }

bool RenderMidi(std::span<const uint8_t> midi, double lastNoteOffSeconds, const RenderOptions& options, Pcm& out,
                std::string& error) {
  std::vector<float> stereo;
  // On failure out is left untouched.
  if (!RenderRaw(midi, lastNoteOffSeconds, options, stereo, error)) return false;
  out = FinishAudio(std::move(stereo), options.sampleRate, lastNoteOffSeconds, options);
  return true;
}

bool RenderRaw(std::span<const uint8_t> midi, double lastNoteOffSeconds, const RenderOptions& options,
               std::vector<float>& stereo, std::string& error) {
  if (options.soundfont.empty()) {
    error = "no soundfont (install fluid-soundfont-gm or pass --soundfont FILE)";
    return false;
  }
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  fluid_player_t* player = nullptr;
  // Deletes in reverse order of creation, because the player uses the synth and the synth uses the
  // settings. Pointers still null are skipped, so it fits each exit after the settings exist.
  auto cleanUp = [&] {
    if (player) delete_fluid_player(player);
    if (synth) delete_fluid_synth(synth);
    if (settings) delete_fluid_settings(settings);
  };
  {
    // The lock covers only the set-up; loading the soundfont and rendering happen after its
    // release, so several threads can do those at once.
    std::lock_guard lock(SynthCreation());
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
      fluid_set_log_function(level, ForwardLog, nullptr);
    }
    settings = new_fluid_settings();
    if (settings == nullptr) {
      error = "FluidSynth settings could not be created";
      return false;
    }
    fluid_settings_setnum(settings, "synth.sample-rate", options.sampleRate);
    fluid_settings_setnum(settings, "synth.gain", 0.5);
    fluid_settings_setint(settings, "synth.polyphony", 256);
    // Offline: the player follows the rendered samples, not the wall clock.
    fluid_settings_setstr(settings, "player.timing-source", "sample");
    fluid_settings_setint(settings, "synth.lock-memory", 0);
    synth = new_fluid_synth(settings);
  }
  if (synth == nullptr) {
    error = "FluidSynth synthesizer could not be created";
    cleanUp();
    return false;
  }
  // Synths that load one soundfont share its samples through FluidSynth's sample cache.
  if (fluid_synth_sfload(synth, options.soundfont.c_str(), 1) == FLUID_FAILED) {
    error = "cannot load soundfont " + options.soundfont;
    cleanUp();
    return false;
  }
  player = new_fluid_player(synth);
  if (player == nullptr || fluid_player_add_mem(player, midi.data(), midi.size()) != FLUID_OK ||
      fluid_player_play(player) != FLUID_OK) {
    error = "FluidSynth could not play the MIDI data";
    cleanUp();
    return false;
  }

  // Leaves room after the last note for the longest release and the whole fade that FinishAudio
  // may keep.
  const double seconds = std::max(0.0, lastNoteOffSeconds) + options.maxRelease + options.fade;
  const size_t frames = static_cast<size_t>(std::ceil(seconds * options.sampleRate));
  stereo.assign(frames * 2, 0.0f);
  constexpr size_t kBlock = 4096;
  // Each call moves the player on by n frames, so blocks must be drawn in order. The last one may
  // be shorter: 10000 frames are drawn as 4096, 4096 and 1808.
  for (size_t done = 0; done < frames;) {
    const int n = static_cast<int>(std::min(kBlock, frames - done));
    float* at = stereo.data() + 2 * done;
    // Both channels write to one buffer, with offsets 0 and 1 and a stride of 2, which interleaves
    // them.
    if (fluid_synth_write_float(synth, n, at, 0, 2, at, 1, 2) != FLUID_OK) {
      error = "FluidSynth failed while rendering";
      cleanUp();
      return false;
    }
    done += static_cast<size_t>(n);
  }
  cleanUp();
  return true;
}

#else

bool CanRender() { return false; }

bool RenderMidi(std::span<const uint8_t>, double, const RenderOptions&, Pcm&, std::string& error) {
  error = "songforge was built without FluidSynth (install libfluidsynth-dev and rebuild)";
  return false;
}

bool RenderRaw(std::span<const uint8_t>, double, const RenderOptions&, std::vector<float>&, std::string& error) {
  error = "songforge was built without FluidSynth (install libfluidsynth-dev and rebuild)";
  return false;
}

#endif

}  // namespace songforge
