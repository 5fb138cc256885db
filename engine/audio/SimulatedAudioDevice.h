#pragma once
// A sound card for tests and benchmarks, on a wall clock the caller moves. Like a real one it
// pulls a block of frames from its mixer whenever it has played the last block, and it reports
// its played position the way the SDL device does (frames handed over before the last pull, plus
// the wall time since at the nominal rate, at most one block). Its own clock may run fast or slow
// against the wall clock, as a sound card's crystal or SDL's dummy driver on a busy machine does,
// and its pulls may stall (an audio thread that is not scheduled), leaving a gap of silence:
//
//   SimulatedAudioDevice card(48000, 1024, 0.9);  // 10 % slow
//   AudioDevice::SetCurrent(&card);
//   card.StallAt(5.0, 0.2);                        // the pull due at 5 s comes 0.2 s late
//   card.SetWallTime(t);                           // each time the test's wall clock moves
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
  // The first pull due at or after wall time `at` comes `seconds` late.
  void StallAt(double at, double seconds);

  double playedSeconds() const override;
  double outputLatency() const override { return latency_; }

  // Output frames the device has truly played by now on its own clock (what a listener hears,
  // before latency), for checking an estimate against the truth.
  double truePlayedSeconds() const;

 private:
  struct Stall {
    double at = 0.0;
    double seconds = 0.0;
  };
  int blockFrames_;
  double clockRate_;
  double latency_;
  double blockWall_;  // wall seconds one block lasts on the device's clock
  double wall_ = 0.0;
  double nextPull_ = 0.0;   // wall time of the next pull
  double lastPull_ = -1.0;  // wall time of the last pull; none yet
  int64_t framesBefore_ = 0;
  int64_t pulls_ = 0;
  std::vector<Stall> stalls_;
  std::vector<float> block_;
};

}  // namespace engine
