/*
 * Holds the offset and the latest reading in plain globals without locking, so callers must share
 * one thread.
 */
#include "engine/audio/AudioClock.h"

#include <cmath>

namespace engine {
namespace {
double gOffset = 0.0;
AudioClockFrame gFrame;
}  // namespace

// NaN or infinity becomes 0.
void AudioClock::SetOffset(double seconds) { gOffset = std::isfinite(seconds) ? seconds : 0.0; }
double AudioClock::offset() { return gOffset; }
void AudioClock::RecordFrame(const AudioClockFrame& frame) { gFrame = frame; }
const AudioClockFrame& AudioClock::frame() { return gFrame; }
void AudioClock::Reset() { gFrame = AudioClockFrame{}; }

}  // namespace engine
