/*
 * Keeps the offset, the last frame reading and the last confirmed song start in globals shared by
 * every caller. SongWaiting compares the clock voice's current generation with the confirmed one,
 * so a newly started stretch waits until ConfirmSongStart records it.
 */
#include "engine/audio/AudioClock.h"

#include <cmath>
#include <memory>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioVoice.h"

namespace engine {
namespace {
double gOffset = 0.0;
AudioClockFrame gFrame;
SongStart gStart;
bool gFollowing = false;
}  // namespace

// NaN or infinity becomes 0, so it can't spread into song times computed from the offset.
void AudioClock::SetOffset(double seconds) { gOffset = std::isfinite(seconds) ? seconds : 0.0; }
double AudioClock::offset() { return gOffset; }
void AudioClock::RecordFrame(const AudioClockFrame& frame) { gFrame = frame; }
const AudioClockFrame& AudioClock::frame() { return gFrame; }

void AudioClock::Reset() {
  gFrame = AudioClockFrame{};
  gStart = SongStart{};
  gFollowing = false;
}

void AudioClock::SetFollowing(bool on) { gFollowing = on; }
bool AudioClock::following() { return gFollowing; }

void AudioClock::ConfirmSongStart(uint64_t generation, int64_t ticks, double time) {
  gStart.generation = generation;
  gStart.ticks = ticks;
  gStart.time = time;
}

const SongStart& AudioClock::songStart() { return gStart; }

bool AudioClock::SongWaiting() {
  if (!gFollowing) return false;
  AudioDevice* device = AudioDevice::Current();
  if (!device) return false;
  const std::shared_ptr<AudioVoice> voice = device->mixer().clockVoice();
  if (!voice) return false;
  const AudioVoice::ClockState s = voice->clockState();
  // After a jump from generation 4 to 5 this holds until 5 is confirmed; a paused or looping voice
  // never waits.
  return s.playing && !voice->loop() && s.generation != gStart.generation;
}

}  // namespace engine
