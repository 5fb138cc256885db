// The SDL output on a machine that may have no sound card.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioVoice.h"
#include "engine/audio/SdlAudioDevice.h"
#include "engine/core/Log.h"

namespace {

// Points SDL at a driver that does not exist for as long as it lives.
class BrokenDefaultDriver {
 public:
  BrokenDefaultDriver() {
    if (const char* old = std::getenv("SDL_AUDIODRIVER")) saved_ = old, had_ = true;
    setenv("SDL_AUDIODRIVER", "tiltrun-no-such-driver", 1);
  }
  ~BrokenDefaultDriver() {
    if (had_) setenv("SDL_AUDIODRIVER", saved_.c_str(), 1);
    else unsetenv("SDL_AUDIODRIVER");
  }

 private:
  std::string saved_;
  bool had_ = false;
};

TEST(SdlAudioDevice, FallsBackToTheDummyDriverAndKeepsPlaying) {
  BrokenDefaultDriver broken;
  engine::LogCapture log;
  std::string error;
  auto device = engine::SdlAudioDevice::Open(&error, 44100);
  ASSERT_TRUE(device) << error;
  EXPECT_TRUE(device->fellBack());
  EXPECT_EQ(device->driver(), "dummy");
  EXPECT_EQ(device->description(), "sdl:dummy");
  EXPECT_GT(device->frequency(), 0);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "using the dummy driver"));

  // The dummy driver pulls audio in real time: a playing voice moves.
  auto voice = std::make_shared<engine::AudioVoice>();
  voice->SetClip(engine::AudioClip::FromSamples("tone", 44100, 1, std::vector<int16_t>(44100 * 10, 1000)));
  device->mixer().Add(voice);
  voice->Play();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (voice->timeSamples() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_GT(voice->timeSamples(), 0);
  device.reset();

  // Closed cleanly: the default path can open again afterwards.
  auto again = engine::SdlAudioDevice::Open(&error, 44100);
  ASSERT_TRUE(again) << error;
  EXPECT_EQ(again->driver(), "dummy");
}

}  // namespace
