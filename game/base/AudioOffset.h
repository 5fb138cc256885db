#pragma once
// The player's audio offset: how many milliseconds later than the device reports the music
// reaches them (wireless headphones, a television's sound, a driver that hides its latency).
// Kept in the preferences under "AudioOffset"; a window's frame clock runs the game that much
// later against the music (engine::AudioClock), so obstacles meet the vehicle when their note is
// heard. Headless runs keep the game clock and ignore it.
#include <vector>

namespace AudioOffset {

inline constexpr const char* kKey = "AudioOffset";
inline constexpr int kMaxMs = 500;  // beyond half a second it is a broken device, not an offset

// The stored offset, clamped to +-kMaxMs.
int GetMs();
// Stores it (clamped) and applies it at once.
void SetMs(int ms);
// Hands the stored offset to the frame clock (at start-up).
void Apply();

// The offset a tapping session gives. `clicks` are the times the clicks were heard and `taps`
// the times the player tapped, both on the same clock. Each click takes the tap nearest to it,
// if within `window` seconds; the offset is the median of tap - click over the clicks that got
// one, so a few stray or doubled taps do not move it. `ok` is false with fewer than `minTaps`,
// or when the taps keep no steady distance from the clicks (their median deviation from the
// median is over kMaxSpread).
inline constexpr double kMaxSpread = 0.05;
struct Fit {
  bool ok = false;
  int ms = 0;
  int used = 0;         // clicks that were tapped
  double spread = 0.0;  // median deviation of the differences from their median, seconds
};
Fit FitTaps(const std::vector<double>& clicks, const std::vector<double>& taps, double window, int minTaps);

}  // namespace AudioOffset
