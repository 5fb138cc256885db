#pragma once
// The sound server's latency for this process's playback, read from the PulseAudio server that
// SDL's "pulseaudio" driver plays to (the same server address: PULSE_SERVER or the default) on a
// thread of its own, twice a second: how long the server holds what it was given (the stream's
// buffer) plus how long its sink takes to play it (the sink's latency), for the newest playback
// stream of this process. Builds without the PulseAudio client library read nothing.
#include <functional>
#include <memory>

namespace engine {

class PulseLatency {
 public:
  // `at`: when the server measured it (steady-clock seconds, halfway through the query);
  // `seconds`: the stream's buffer plus the sink's latency then. Called on the reading thread.
  using Sink = std::function<void(double at, double seconds)>;

  // Null when there is no server to ask (or no client library in this build).
  static std::unique_ptr<PulseLatency> Start(Sink sink);
  ~PulseLatency();
  PulseLatency(const PulseLatency&) = delete;
  PulseLatency& operator=(const PulseLatency&) = delete;

  struct State;

 private:
  explicit PulseLatency(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace engine
