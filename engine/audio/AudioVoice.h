#pragma once
// One playing sound: a clip, a position, looping, volume and the play/pause/stop state. Game code
// drives it from the main thread while a mixer advances it from the audio thread, so every member
// is guarded by the voice's own lock.
//
// The position is kept in whole clip frames plus a remainder in output-rate units, so playback
// time stays exact however long it runs: after n output frames at rate R of a clip at rate r the
// position is exactly n·r/R frames.
#include <cstdint>
#include <memory>
#include <mutex>

namespace engine {

class AudioClip;

class AudioVoice {
 public:
  AudioVoice() = default;
  AudioVoice(const AudioVoice&) = delete;
  AudioVoice& operator=(const AudioVoice&) = delete;

  // A different clip stops the voice and rewinds it; the same clip changes nothing.
  void SetClip(std::shared_ptr<AudioClip> clip);
  std::shared_ptr<AudioClip> clip() const;

  // Playback position in seconds. Setting it rounds to the nearest clip frame and clamps to the
  // clip; without a clip the position stays 0.
  double time() const;
  void SetTime(double seconds);
  int64_t timeSamples() const;
  void SetTimeSamples(int64_t frame);

  bool loop() const;
  void SetLoop(bool loop);
  // Clamped to [0, 1].
  float volume() const;
  void SetVolume(float volume);

  // Starts from the current position. A voice that is already playing starts over from the
  // beginning, unless a position was set since it last started: then it plays from there.
  // A paused voice resumes where it was.
  void Play();
  // Stops and rewinds to 0.
  void Stop();
  // Holds the position; Play or UnPause continues from it.
  void Pause();
  void UnPause();
  bool isPlaying() const;
  bool isPaused() const;

  // Where the current stretch of playback began, for clocks that follow this voice. A new stretch
  // starts whenever the position stops running on from the last one: Play from a stop or a pause,
  // a position set, Stop, a new clip. `generation` counts stretches; `time` is the voice's position
  // when the stretch began, in seconds (when it is heard is the frame clock's business).
  struct Anchor {
    uint64_t generation = 0;
    double time = 0.0;
  };
  Anchor anchor() const;
  // The stretch, whether it is playing and the position, read together (for the mixer's record).
  struct ClockState {
    uint64_t generation = 0;
    bool playing = false;
    double time = 0.0;
  };
  ClockState clockState() const;

  // Adds `frames` stereo frames (interleaved L, R) at `outputRate` to `out` and advances. A
  // non-looping voice that reaches the end stops and rewinds. `scratch` holds at least
  // scratchFrames × 2 floats. Called by the mixer. Returns the output frames it gave as silence
  // because the clip had not decoded them yet (an underrun; a stream that ended early is not one).
  int64_t MixInto(float* out, int frames, int outputRate, float* scratch, int scratchFrames);

 private:
  void RewindLocked();
  void NewStretchLocked();
  double TimeLocked() const;

  mutable std::mutex mutex_;
  std::shared_ptr<AudioClip> clip_;
  int64_t frame_ = 0;      // whole clip frames played
  int64_t remainder_ = 0;  // fraction of a clip frame, in units of 1 / remainderScale_
  int64_t remainderScale_ = 1;
  bool loop_ = false;
  float volume_ = 1.0f;
  bool playing_ = false;
  bool paused_ = false;
  bool positionSet_ = false;
  Anchor anchor_;
};

}  // namespace engine
