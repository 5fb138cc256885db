/*
 * Judges a transfer's speed from the clock and byte count its caller passes in, first over
 * back-to-back windows, then against a deadline for the whole body. Start must run before Judge,
 * which moves the window on itself.
 */
#include <cstdio>

#include "engine/net/HttpTransfer.h"

namespace engine {

void TransferPace::Start(Clock::time_point now) {
  started_ = windowStart_ = now;
  windowBytes_ = 0;
}

std::string TransferPace::Judge(Clock::time_point now, std::uint64_t received, std::int64_t expected,
                                const WebLimits& limits) {
  const double rate = static_cast<double>(limits.minBytesPerSecond);
  char text[160];
  if (rate > 0 && limits.rateWindowMs > 0) {
    const double window = std::chrono::duration<double>(now - windowStart_).count();
    // Nothing is judged until the window is full. The real elapsed time then counts, so at 4096
    // bytes/s a 30 s window needs 122880 bytes and one checked at 40 s needs 163840.
    if (window * 1000.0 >= limits.rateWindowMs) {
      const double got = static_cast<double>(received - windowBytes_);
      if (got < rate * window) {
        std::snprintf(text, sizeof text,
                      "Slower than %.0f bytes/s: %.0f bytes in the last %.1f s (too slow a transfer)", rate, got,
                      window);
        return text;
      }
      windowStart_ = now;
      windowBytes_ = received;
    }
  }
  if (limits.deadlineMs > 0) {
    // The declared length at the slowest pace; without one, what has arrived at it, so that the
    // whole transfer keeps that pace on average.
    const double bytes = static_cast<double>(expected >= 0 ? static_cast<std::uint64_t>(expected) : received);
    // With a 60 s deadline, 4096000 declared bytes at 4096 bytes/s allow 1060 s.
    const double allowed = limits.deadlineMs / 1000.0 + (rate > 0 ? bytes / rate : 0.0);
    const double taken = std::chrono::duration<double>(now - started_).count();
    if (taken > allowed) {
      std::snprintf(text, sizeof text, "Not done within %.1f s (%llu of %lld bytes; transfer deadline)", allowed,
                    static_cast<unsigned long long>(received), static_cast<long long>(expected));
      return text;
    }
  }
  return {};
}

}  // namespace engine
