#pragma once
// A growing wait between tries of something that keeps failing (a save on a full disk): the
// first delay, doubling after each further failure up to the longest, in wall-clock time.
#include <algorithm>
#include <chrono>

namespace engine {

class Backoff {
 public:
  using Clock = std::chrono::steady_clock;
  Backoff(double firstSeconds, double mostSeconds) : first_(firstSeconds), most_(mostSeconds) {}
  void SetDelays(double firstSeconds, double mostSeconds) {
    first_ = firstSeconds;
    most_ = mostSeconds;
  }
  // A try failed: the next one waits the next delay.
  void Failed() {
    delay_ = delay_ <= 0 ? first_ : std::min(most_, delay_ * 2);
    at_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(delay_));
  }
  // A try worked: the next failure starts from the first delay again.
  void Reset() { delay_ = 0; }
  // Whether the next try may be made now.
  bool Due() const { return delay_ <= 0 || Clock::now() >= at_; }
  bool failing() const { return delay_ > 0; }

 private:
  double first_, most_;
  double delay_ = 0;
  Clock::time_point at_{};
};

}  // namespace engine
