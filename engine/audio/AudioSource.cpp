/*
 * Loads clips by path and lets a component drive one voice. The fields hold the settings and the
 * voice holds the playback state, so setters update both. The voice is heard only once Attach has
 * put it in the current device's mixer; Awake and Play both call that, and Detach undoes it.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioVoice.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/resources/Resources.h"

namespace engine {

TILTRUN_COMPONENT(AudioSource);

std::shared_ptr<AudioClip> AssetLoader<AudioClip>::Load(const std::string& path) {
  if (path.empty()) return nullptr;
  // One clip per path while anything holds it: every button shares the click.
  static std::map<std::string, std::weak_ptr<AudioClip>> loaded;
  // The cache holds weak pointers, so a clip nobody uses is freed and its next load opens the file
  // again. A failed load leaves an empty entry and is retried on the next request.
  if (auto clip = loaded[path].lock()) return clip;
  const std::string file = Resources::Resolve(path, {".mp3"});
  if (file.empty()) return nullptr;
  std::string error;
  std::shared_ptr<AudioClip> clip = AudioClip::Open(file, &error);
  if (!clip) {
    Log::Warning("AudioClip " + path + ": " + error);
    return nullptr;
  }
  loaded[path] = clip;
  return clip;
}

AudioSource::AudioSource() : voice_(std::make_shared<AudioVoice>()) {}

AudioSource::~AudioSource() { Detach(); }

void AudioSource::Fields(FieldVisitor& v) {
  Behaviour::Fields(v);
  v("clip", clip_);
  v("loop", loop_);
  v("volume", volume_);
  v("playOnAwake", playOnAwake_);
  v("clock", clock_);
}

void AudioSource::Awake() {
  // Fields arrive from templates before Awake; the voice starts from them.
  volume_ = std::isfinite(volume_) ? std::clamp(volume_, 0.0f, 1.0f) : 0.0f;
  voice_->SetClip(clip_.ptr);
  voice_->SetLoop(loop_);
  voice_->SetVolume(volume_);
  Attach();
}

void AudioSource::OnEnable() {
  if (playOnAwake_ && clip_.ptr) Play();
}

void AudioSource::OnDisable() { voice_->Stop(); }

void AudioSource::OnDestroy() { Detach(); }

std::shared_ptr<AudioClip> AudioSource::clip() const { return clip_.ptr; }

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
  // The path described the old clip; setting the same clip again keeps it.
  if (clip != clip_.ptr) clip_.path.clear();
  clip_.ptr = clip;
  voice_->SetClip(std::move(clip));
}

float AudioSource::time() const { return static_cast<float>(voice_->time()); }
double AudioSource::timeAsDouble() const { return voice_->time(); }
void AudioSource::SetTime(double seconds) { voice_->SetTime(seconds); }
int64_t AudioSource::timeSamples() const { return voice_->timeSamples(); }
void AudioSource::SetTimeSamples(int64_t frame) { voice_->SetTimeSamples(frame); }

void AudioSource::SetLoop(bool loop) {
  loop_ = loop;
  voice_->SetLoop(loop);
}

void AudioSource::SetVolume(float volume) {
  voice_->SetVolume(volume);
  // Reads the value back so the field matches what the voice kept.
  volume_ = voice_->volume();
}

void AudioSource::Play() {
  if (!isActiveAndEnabled()) {
    Log::Warning("Can not play a disabled audio source");
    return;
  }
  // Repeated here because there may have been no device at Awake, or another may be current now.
  Attach();
  voice_->Play();
}

void AudioSource::Stop() { voice_->Stop(); }
void AudioSource::Pause() { voice_->Pause(); }
void AudioSource::UnPause() { voice_->UnPause(); }
bool AudioSource::isPlaying() const { return voice_->isPlaying(); }

void AudioSource::SetClock(bool on) {
  clock_ = on;
  // Without a device only the flag changes, and a later Attach applies it. Turning the flag off
  // clears the clock voice only if it is this one, leaving another source's clock alone.
  if (AudioDevice* device = AudioDevice::Current()) {
    if (on) device->mixer().SetClockVoice(voice_);
    else if (device->mixer().clockVoice() == voice_) device->mixer().SetClockVoice(nullptr);
  }
}

void AudioSource::Attach() {
  AudioDevice* device = AudioDevice::Current();
  if (!device) return;
  if (!device->mixer().Contains(voice_.get())) device->mixer().Add(voice_);
  if (clock_ && device->mixer().clockVoice() != voice_) device->mixer().SetClockVoice(voice_);
}

// Runs from OnDestroy and again from the destructor, so each step must tolerate a repeat.
void AudioSource::Detach() {
  voice_->Stop();
  if (AudioDevice* device = AudioDevice::Current()) {
    device->mixer().Remove(voice_.get());
    if (device->mixer().clockVoice() == voice_) device->mixer().SetClockVoice(nullptr);
  }
}

}  // namespace engine
