#pragma once
// The component that plays a clip on a game object: a clip, a position in seconds, looping,
// volume, play / pause / stop. It plays through the current audio device (AudioDevice::Current):
// the sound card in a window, the null device headless, where its time follows the game clock.
//
// Template and scene fields: "clip" (resource path of an MP3, e.g. "Audio/click"), "loop",
// "volume", "playOnAwake", "clock" (this source plays the song: a window's frame clock follows
// it while it plays without looping, see engine/host/FrameClock.h). Disabling the component stops it; destroying it
// silences it at once.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/FieldVisitor.h"

namespace engine {

class AudioClip;
class AudioVoice;

// Clips as resources: "Audio/click" is Audio/click.mp3 under the resources root.
template <>
struct AssetLoader<AudioClip> {
  static std::shared_ptr<AudioClip> Load(const std::string& path);
};

class AudioSource : public Behaviour {
 public:
  unsigned UpdatePhases() const override { return 0; }
  AudioSource();
  ~AudioSource() override;

  std::shared_ptr<AudioClip> clip() const;
  // A different clip stops the source and rewinds it; the same clip changes nothing.
  void SetClip(std::shared_ptr<AudioClip> clip);

  // Playback position in seconds (sample-exact: it rounds to the nearest frame of the clip).
  float time() const;
  double timeAsDouble() const;
  void SetTime(double seconds);
  int64_t timeSamples() const;
  void SetTimeSamples(int64_t frame);

  bool loop() const { return loop_; }
  void SetLoop(bool loop);
  float volume() const { return volume_; }
  void SetVolume(float volume);
  bool playOnAwake() const { return playOnAwake_; }
  void SetPlayOnAwake(bool on) { playOnAwake_ = on; }
  bool clock() const { return clock_; }
  void SetClock(bool on);

  // From the current position; on a playing source, from the start unless a position was set
  // since it started. A disabled source does not play (and says so in the log).
  void Play();
  void Stop();
  void Pause();
  void UnPause();
  bool isPlaying() const;

  // The voice the mixer plays (for hosts and tests).
  const std::shared_ptr<AudioVoice>& voice() const { return voice_; }

  void Fields(FieldVisitor& v) override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  // Joins the current device's mixer if the voice is not there yet (the device may appear after
  // the scene that holds the source has loaded).
  void Attach();
  void Detach();

  AssetRef<AudioClip> clip_;
  bool loop_ = false;
  float volume_ = 1.0f;
  bool playOnAwake_ = false;
  bool clock_ = false;
  std::shared_ptr<AudioVoice> voice_;
};

}  // namespace engine
