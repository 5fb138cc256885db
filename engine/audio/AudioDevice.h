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
  // False for a device that plays as fast as the game runs (headless): a song not decoded in
  // time there is no gap anybody hears.
  virtual bool realTime() const { return true; }
  // Gaps in what the device played, counted since it opened: its own, and, where it plays in
  // real time, stretches of a song not decoded in time.
  int64_t heardGaps() const {
    const Mixer::Underruns u = mixer_.underruns();
    return u.gaps + (realTime() ? u.blocks : 0);
  }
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

  // A device calls this from its pulling thread each time it takes `frames` frames from the
  // mixer, at `now` (seconds on a steady clock), those frames lasting `seconds` on it. A pull
  // that comes after everything handed before it has been played out, and after `holds` more
  // (what the driver keeps beyond the device's own buffers), left the output without sound
  // meanwhile: a gap, counted in the mixer's underruns. A device holds at most the block it is
  // playing and the one it is handed, so pulls that come early bank no more time than that.
  void NotePull(double now, int64_t frames, double seconds, double holds = 0.0);

  Mixer mixer_;

 private:
  double playsUntil_ = -1.0;  // when what was handed so far has been played out
};

}  // namespace engine
