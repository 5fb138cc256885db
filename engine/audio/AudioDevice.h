#pragma once
// Where mixed sound goes. A device owns the mixer its voices play in and pulls frames from it:
// the SDL device from its audio thread at the sound card's pace, the null device when the
// headless host advances the game clock. The host makes one device current; audio sources play
// through the current device's mixer.
#include <string>

#include "engine/audio/Mixer.h"

namespace engine {

class AudioDevice {
 public:
  virtual ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // What plays the sound, for the log ("null", "sdl:pulseaudio", "sdl:dummy").
  virtual std::string description() const = 0;

  int frequency() const { return mixer_.outputRate(); }
  Mixer& mixer() { return mixer_; }

  // Seconds of mixed output the device is playing at this moment: the frames it has consumed,
  // plus the time since it last pulled frames from the mixer, never past what it was given.
  // The base device counts everything it mixed as played (the null device plays at once).
  virtual double playedSeconds() const;
  // Seconds from a frame being played in that sense to it leaving the speaker: the device's
  // buffer and what the driver holds besides.
  virtual double outputLatency() const { return 0.0; }
  // The clock voice (the song) as heard now: played position less latency.
  AudioClockReading ReadClock() const { return mixer_.ClockAt(playedSeconds() - outputLatency()); }

  // The device new sounds play through; null when there is none (sources then keep their state
  // but nothing advances them). A device that is destroyed stops being current.
  static AudioDevice* Current();
  static void SetCurrent(AudioDevice* device);

 protected:
  explicit AudioDevice(int frequency) : mixer_(frequency) {}

  Mixer mixer_;
};

}  // namespace engine
