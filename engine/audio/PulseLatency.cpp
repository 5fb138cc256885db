/*
 * Asks the PulseAudio server about twice a second how much sound is queued for this process's
 * stream, and hands the sink that delay with the steady-clock time it applies to. Start connects
 * first and only then launches the reader thread; the reader sends queries and sleeps on the
 * mainloop until the callbacks have filled in the answer. Built without PulseAudio, Start returns
 * null.
 */
#include "engine/audio/PulseLatency.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#if TILTRUN_HAVE_PULSE
#include <pulse/pulseaudio.h>
#endif

namespace engine {

#if TILTRUN_HAVE_PULSE

namespace {
double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

struct PulseLatency::State {
  Sink sink;
  pa_threaded_mainloop* loop = nullptr;
  pa_context* context = nullptr;
  std::thread reader;
  std::mutex mutex;  // guards stop
  std::condition_variable wake;
  bool stop = false;
  // One query's answer, written on the server's thread.
  double askedAt = 0;
  // Reset by Read and filled in by OnInput, both under the mainloop's lock; -1 seconds means no
  // stream of this process was found.
  uint32_t newest = PA_INVALID_INDEX;
  double newestSeconds = -1;

  // The order matters: the reader uses the loop and context, so it is joined first; stopping the
  // loop then ends the callbacks before the context goes. The null checks let this clean up after
  // a Connect that failed halfway.
  ~State() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stop = true;
    }
    wake.notify_all();
    if (reader.joinable()) reader.join();
    if (loop) pa_threaded_mainloop_stop(loop);
    if (context) {
      pa_context_disconnect(context);
      pa_context_unref(context);
    }
    if (loop) pa_threaded_mainloop_free(loop);
  }

  static void OnState(pa_context*, void* self) { pa_threaded_mainloop_signal(static_cast<State*>(self)->loop, 0); }

  static void OnInput(pa_context*, const pa_sink_input_info* info, int eol, void* self) {
    auto* s = static_cast<State*>(self);
    // The callback comes once per stream and a last time with eol set, which is when Read is
    // woken.
    if (eol || !info) {
      pa_threaded_mainloop_signal(s->loop, 0);
      return;
    }
    const char* pid = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
    if (!pid || std::atol(pid) != static_cast<long>(getpid())) return;
    // The newest stream of this process is the one playing now (an old one may still be closing).
    if (s->newest != PA_INVALID_INDEX && info->index < s->newest) return;
    s->newest = info->index;
    s->newestSeconds = static_cast<double>(info->buffer_usec + info->sink_usec) / 1e6;
  }

  bool Connect() {
    loop = pa_threaded_mainloop_new();
    if (!loop) return false;
    context = pa_context_new(pa_threaded_mainloop_get_api(loop), "tiltrun latency");
    if (!context) return false;
    pa_context_set_state_callback(context, &State::OnState, this);
    if (pa_threaded_mainloop_start(loop) < 0) return false;
    // Held from before the connect, so a state change cannot slip in between the check and the
    // wait; the wait releases it while asleep.
    pa_threaded_mainloop_lock(loop);
    bool ok = pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0;
    while (ok) {
      const pa_context_state_t st = pa_context_get_state(context);
      if (st == PA_CONTEXT_READY) break;
      if (!PA_CONTEXT_IS_GOOD(st)) ok = false;
      else pa_threaded_mainloop_wait(loop);
    }
    pa_threaded_mainloop_unlock(loop);
    return ok;
  }

  void Read() {
    for (;;) {
      pa_threaded_mainloop_lock(loop);
      newest = PA_INVALID_INDEX;
      newestSeconds = -1;
      const double asked = SteadySeconds();
      pa_operation* op = pa_context_get_sink_input_info_list(context, &State::OnInput, this);
      while (op && pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_threaded_mainloop_wait(loop);
      if (op) pa_operation_unref(op);
      const double answered = SteadySeconds();
      // Copied so that the sink runs without the mainloop's lock.
      const double seconds = newestSeconds;
      pa_threaded_mainloop_unlock(loop);
      // A slow answer says little about any one moment.
      if (seconds >= 0 && answered - asked < 0.005) sink((asked + answered) / 2, seconds);
      std::unique_lock<std::mutex> lock(mutex);
      // A stop set before or during the wait ends it at once, so destruction need not sit out the
      // half second.
      if (wake.wait_for(lock, std::chrono::milliseconds(500), [this] { return stop; })) return;
    }
  }
};

std::unique_ptr<PulseLatency> PulseLatency::Start(Sink sink) {
  auto state = std::make_unique<State>();
  state->sink = std::move(sink);
  if (!state->Connect()) return nullptr;
  State* s = state.get();
  // The raw pointer stays good when the unique_ptr moves, because State itself stays put on the
  // heap and its destructor joins this thread.
  s->reader = std::thread([s] { s->Read(); });
  return std::unique_ptr<PulseLatency>(new PulseLatency(std::move(state)));
}

#else

struct PulseLatency::State {};
std::unique_ptr<PulseLatency> PulseLatency::Start(Sink) { return nullptr; }

#endif

PulseLatency::PulseLatency(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defaulted here, where State is a complete type, as unique_ptr needs in order to delete it.
PulseLatency::~PulseLatency() = default;

}  // namespace engine
