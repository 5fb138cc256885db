#pragma once
// A sound card for tests and benchmarks, on a wall clock the caller moves. Like a real one it
// pulls a block of frames from its mixer whenever it has played the last block, and it reports
// its played position the way the SDL device does (frames handed over before the last pull, plus
// the wall time since, at most one block). Its own clock may run fast or slow against the wall
// clock, as a sound card's crystal does:
//
//   SimulatedAudioDevice card(48000, 1024, 1.001);  // 0.1 % fast
//   AudioDevice::SetCurrent(&card);
//   card.SetWallTime(t);                             // each time the test's wall clock moves
#include <cstdint>
#include <vector>

#include "engine/audio/AudioDevice.h"

namespace engine {

class SimulatedAudioDevice final : public AudioDevice {
 public:
  // `clockRate`: device seconds per wall second; `latency`: the output latency it reports and has.
  explicit SimulatedAudioDevice(int frequency = 48000, int blockFrames = 1024, double clockRate = 1.0,
                                double latency = 0.0);

  std::string description() const override { return "simulated"; }

  // Moves the wall clock on (never back) and pulls every block that came due meanwhile.
  void SetWallTime(double seconds);
  double wallTime() const { return wall_; }

  double playedSeconds() const override;
  double outputLatency() const override { return latency_; }

  // Output frames the device has truly played by now on its own clock (what a listener hears,
  // before latency), for checking an estimate against the truth.
  double truePlayedSeconds() const;

 private:
  int blockFrames_;
  double clockRate_;
  double latency_;
  double wall_ = 0.0;
  double lastPull_ = -1.0;  // wall time of the last pull; none yet
  int64_t pulls_ = 0;
  int64_t framesBefore_ = 0;
  std::vector<float> block_;
};

}  // namespace engine
