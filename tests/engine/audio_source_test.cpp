// The AudioSource component on game objects, played through the null device with the game clock.
#include <gtest/gtest.h>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioVoice.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/core/GameObject.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/host/HeadlessHost.h"
#include "tests/engine/audio_fixtures.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::AudioSource;

class AudioSourceTest : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::AudioDevice::SetCurrent(&device);
    // What the headless host does for audio: the null device follows the game clock.
    host.EveryFrame([this] { device.AdvanceTicks(host.ticksPerFrame(), engine::Time::kTicksPerSecond); });
  }
  void TearDown() override {
    engine::AudioDevice::SetCurrent(nullptr);
    EngineTest::TearDown();
  }
  void CopyIntoResources(const std::string& from, const std::string& rel) {
    std::filesystem::create_directories(std::filesystem::path(resourcesDir + "/" + rel).parent_path());
    std::filesystem::copy_file(from, resourcesDir + "/" + rel);
  }
  engine::NullAudioDevice device{48000};
  engine::HeadlessHost host;
};

TEST_F(AudioSourceTest, TemplateFieldsSetTheSourceAndItsTimeFollowsTheGameClock) {
  const audiotest::Song& song = audiotest::CbrSong();  // 132317 frames at 44.1 kHz
  CopyIntoResources(song.path, "Audio/song.mp3");
  std::string error;
  auto tpl = engine::ObjectTemplate::FromJson(
      R"({ "name": "Music", "components": [ { "type": "AudioSource", "clip": "Audio/song",
           "loop": true, "volume": 0.5 } ] })",
      &error);
  ASSERT_TRUE(tpl) << error;
  engine::GameObject* go = engine::Instantiate(*tpl);
  auto* source = go->GetComponent<AudioSource>();
  ASSERT_TRUE(source);
  ASSERT_TRUE(source->clip());
  EXPECT_EQ(source->clip()->samples(), song.frames);
  EXPECT_TRUE(source->loop());
  EXPECT_FLOAT_EQ(source->volume(), 0.5f);
  EXPECT_FALSE(source->isPlaying());

  source->Play();
  host.RunFrames(120);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(source->timeAsDouble(), 2.0);
  EXPECT_EQ(source->timeSamples(), 88200);

  // Past the end it loops: 4 s of game time is 4 s − 132317/44100 s into the clip.
  host.RunFrames(120);
  EXPECT_EQ(source->timeSamples(), 4 * 44100 - song.frames);

  // A copy takes the clip, loop and volume, not the playback.
  engine::GameObject* copy = engine::Instantiate(go);
  auto* copied = copy->GetComponent<AudioSource>();
  EXPECT_EQ(copied->clip(), source->clip());
  EXPECT_TRUE(copied->loop());
  EXPECT_FLOAT_EQ(copied->volume(), 0.5f);
  EXPECT_FALSE(copied->isPlaying());

  // Resume after a crash: stop, then play from a given time.
  source->Stop();
  EXPECT_EQ(source->time(), 0.0f);
  source->SetLoop(false);
  source->SetTime(1.5);
  source->Play();
  host.RunFrames(30);
  EXPECT_EQ(source->timeAsDouble(), 2.0);
  host.RunFrames(61);  // the clip ends at 3.0004 s: stopped and rewound
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(source->time(), 0.0f);
}

TEST_F(AudioSourceTest, PlaysWhenEnabledAndLeavesTheMixerWhenDestroyed) {
  engine::AudioDevice::SetCurrent(nullptr);  // objects of the first scene exist before the device
  engine::GameObject* go = engine::GameObject::Create("Sound");
  auto* source = go->AddComponent<AudioSource>();
  source->SetClip(engine::AudioClip::FromSamples("beep", 48000, 1, std::vector<int16_t>(48000, 1000)));
  engine::AudioDevice::SetCurrent(&device);
  source->Play();
  EXPECT_TRUE(device.mixer().Contains(source->voice().get()));
  host.RunFrames(6);
  EXPECT_EQ(source->timeSamples(), 4800);

  engine::LogCapture log;
  source->SetEnabled(false);
  EXPECT_FALSE(source->isPlaying());
  source->Play();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Can not play a disabled audio source"));
  source->SetEnabled(true);
  source->Play();
  EXPECT_TRUE(source->isPlaying());

  std::weak_ptr<engine::AudioVoice> voice = source->voice();
  engine::Object::Destroy(go);
  host.RunFrames(1);
  EXPECT_EQ(device.mixer().voiceCount(), 0u);
  EXPECT_TRUE(voice.expired());
}

TEST_F(AudioSourceTest, AClipResourceThatIsNotMpegIsReportedAndLeftEmpty) {
  Resource("Audio/notes.mp3", "not audio at all\n");
  engine::LogCapture log;
  std::string error;
  auto tpl = engine::ObjectTemplate::FromJson(
      R"({ "name": "S", "components": [ { "type": "AudioSource", "clip": "Audio/notes" } ] })", &error);
  ASSERT_TRUE(tpl) << error;
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "text, not MPEG audio"));
  engine::GameObject* go = engine::Instantiate(*tpl);
  EXPECT_FALSE(go->GetComponent<AudioSource>()->clip());
}

}  // namespace
