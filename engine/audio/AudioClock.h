#pragma once
// The song's clock as the game sees it. The host reads the clock voice (the song, see
// AudioSource's "clock" field) at the start of every frame and records the reading here; the
// audio offset setting (the player's calibration, added to the device's own latency) is kept
// here too. The game's "now" in the song is heard - offset.
#include <cstdint>

namespace engine {

struct AudioClockFrame {
  bool playing = false;    // the song (a clock voice that does not loop) is playing
  double heard = 0.0;      // its position as heard at the frame's start, device latency subtracted
  int64_t frameTicks = 0;  // the game time the frame shows
  bool led = false;        // the frame clock took this frame's step from the song
};

class AudioClock {
 public:
  // Seconds the player hears later than the device reports; positive moves the game later.
  static void SetOffset(double seconds);
  static double offset();

  static void RecordFrame(const AudioClockFrame& frame);
  static const AudioClockFrame& frame();
  static void Reset();  // forgets the reading (the offset stays)
};

}  // namespace engine
