#pragma once
// The song's clock as the game sees it. The host reads the clock voice (the song, see
// AudioSource's "clock" field) at the start of every frame and records the reading here; the
// audio offset setting (the player's calibration, added to the device's own latency) is kept
// here too. The game's "now" in the song is heard - offset.
//
// A window's frame clock (engine/host/FrameClock.h) also keeps here where each stretch of the
// song began to be heard. Between the call that starts a stretch (a Play, a jump) and its first
// sound reaching the speaker the song is "waiting": what moves with the song (the song timeline,
// the vehicle) stands still, and moves on from the game time the first sound was heard.
#include <cstdint>
#include <limits>

namespace engine {

struct AudioClockFrame {
  bool playing = false;    // the song (a clock voice that does not loop) is playing and heard
  bool waiting = false;    // the song is started but not heard yet
  double heard = 0.0;      // its position as heard at the frame's start, device latency subtracted
  int64_t frameTicks = 0;  // the game time the frame shows
  bool led = false;        // the frame clock took this frame's step from the song
  double readAt = 0.0;     // steady-clock seconds when the device was read (for measuring)
};

// Where the song's current stretch began to be heard: the game time and its position then.
struct SongStart {
  uint64_t generation = 0;  // the clock voice's stretch (AudioVoice::Anchor::generation)
  int64_t ticks = std::numeric_limits<int64_t>::min();
  double time = 0.0;
};

class AudioClock {
 public:
  // Seconds the player hears later than the device reports; positive moves the game later.
  static void SetOffset(double seconds);
  static double offset();

  static void RecordFrame(const AudioClockFrame& frame);
  static const AudioClockFrame& frame();
  // Forgets the reading, the song's start and whether a frame clock follows (the offset stays).
  static void Reset();

  // Set by a frame clock that follows the song; only then can the song be waiting.
  static void SetFollowing(bool on);
  static bool following();
  // The frame clock heard the stretch `generation` begin: its position `time` is where the game
  // stands at game time `ticks`.
  static void ConfirmSongStart(uint64_t generation, int64_t ticks, double time);
  static const SongStart& songStart();
  // True while a frame clock follows the song and the current device's clock voice plays a
  // stretch (not looping) that the frame clock has not heard begin yet.
  static bool SongWaiting();
};

}  // namespace engine
