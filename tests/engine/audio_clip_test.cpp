// Song clips decoded from MP3s that lame made from PCM of a known length.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <sstream>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioVoice.h"
#include "engine/audio/ByteSource.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/audio/ProbeCommand.h"
#include "engine/core/Log.h"
#include "tests/engine/audio_fixtures.h"

namespace {

using audiotest::Song;
using engine::AudioClip;

std::vector<float> AllFrames(const AudioClip& clip) {
  clip.WaitUntilDecoded();
  std::vector<float> pcm(size_t(clip.samples() * clip.channels()));
  EXPECT_EQ(clip.ReadFrames(0, clip.samples(), pcm.data()), clip.samples());
  return pcm;
}

// The encoder's delay and padding are gone: a click the encoder was given at frame k is at
// frame k of the clip (an ungapless decode puts it over a thousand frames late).
void ExpectClicksInPlace(const AudioClip& clip, const Song& song) {
  const std::vector<float> pcm = AllFrames(clip);
  for (int64_t click : song.clicks) {
    const int64_t peak = audiotest::PeakNear(pcm, clip.channels(), click, 2000);
    EXPECT_NEAR(double(peak), double(click), 3.0) << "click at frame " << click;
    EXPECT_GT(std::fabs(pcm[size_t(peak * clip.channels())]), 0.5f);
  }
}

struct LengthCase {
  const char* name;
  const Song& (*song)();
};

class ClipLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(ClipLength, HoldsExactlyTheFramesTheEncoderWasGiven) {
  const Song& song = GetParam().song();
  std::string error;
  auto clip = AudioClip::Open(song.path, &error);
  ASSERT_TRUE(clip) << error;
  EXPECT_EQ(clip->frequency(), song.rate);
  EXPECT_EQ(clip->channels(), song.channels);
  EXPECT_EQ(clip->samples(), song.frames);
  EXPECT_DOUBLE_EQ(clip->lengthSeconds(), double(song.frames) / song.rate);
  EXPECT_FLOAT_EQ(clip->length(), float(double(song.frames) / song.rate));
  EXPECT_EQ(clip->name(), std::filesystem::path(song.path).stem().string());
  ExpectClicksInPlace(*clip, song);
  EXPECT_EQ(clip->decodedFrames(), song.frames);
  EXPECT_EQ(clip->decodeProblem(), "");

  // The same bytes from memory (a downloaded body) give the same clip.
  auto fromMemory = AudioClip::FromMemory(audiotest::ReadBytes(song.path), &error, "body");
  ASSERT_TRUE(fromMemory) << error;
  EXPECT_EQ(fromMemory->samples(), song.frames);
  EXPECT_EQ(AllFrames(*fromMemory), AllFrames(*clip));
}

INSTANTIATE_TEST_SUITE_P(Lame, ClipLength,
                         ::testing::Values(LengthCase{"cbr", &audiotest::CbrSong},
                                           LengthCase{"vbr", &audiotest::VbrSong},
                                           LengthCase{"mono22k", &audiotest::MonoSong},
                                           LengthCase{"bigId3v2", &audiotest::BigTagSong}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(AudioClip, WithoutAnInfoFrameTheLengthIsWhatDecodes) {
  // No frame count to trust: every frame is counted, and the length is the decoded audio,
  // delay and padding included.
  const Song& song = audiotest::UntaggedSong();
  std::string error;
  auto clip = AudioClip::Open(song.path, &error, {.background = false});
  ASSERT_TRUE(clip) << error;
  EXPECT_GT(clip->samples(), song.frames);
  EXPECT_LT(clip->samples(), song.frames + 3 * 1152);
  EXPECT_EQ(clip->samples() % 1152, 0);
  EXPECT_EQ(clip->decodedFrames(), clip->samples());
  EXPECT_EQ(clip->decodeProblem(), "");
}

TEST(AudioClip, RefusesWhatIsNotMpegAudio) {
  const std::string dir = audiotest::TempDir();
  const Song& song = audiotest::CbrSong();
  std::vector<unsigned char> mp3 = audiotest::ReadBytes(song.path);
  std::vector<unsigned char> id3Only = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 20};
  id3Only.resize(30, 0);
  std::vector<unsigned char> noise(50000);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<unsigned char>((i * 2654435761u) >> 13);
  std::vector<unsigned char> half(mp3.begin(), mp3.begin() + long(mp3.size() / 2));
  const std::string text = "<html><body>404 Not Found</body></html>\n";

  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"wav_renamed.mp3", audiotest::ReadBytes(song.wav), "a RIFF/WAVE file, not MPEG audio"},
      {"text.mp3", std::vector<unsigned char>(text.begin(), text.end()), "text, not MPEG audio"},
      {"empty.mp3", {}, "empty file"},
      {"tag_only.mp3", id3Only, "only an ID3 tag, no MPEG audio"},
      {"noise.mp3", noise, "no MPEG audio frames"},
      {"half.mp3", half, "truncated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/" + c.name;
    audiotest::WriteBytes(path, c.bytes);
    std::string error;
    EXPECT_FALSE(AudioClip::Open(path, &error));
    EXPECT_EQ(error.rfind(path + ": " + c.reason, 0), 0u) << error;
    error.clear();
    EXPECT_FALSE(AudioClip::FromMemory(c.bytes, &error, "body"));
    EXPECT_EQ(error.rfind(std::string("body: ") + c.reason, 0), 0u) << error;
  }
  std::string error;
  EXPECT_FALSE(AudioClip::Open(dir + "/missing.mp3", &error));
  EXPECT_NE(error.find("missing.mp3: cannot open"), std::string::npos) << error;
}

TEST(AudioClip, AStreamThatEndsEarlyKeepsItsLengthAndSaysSo) {
  // A cut file whose Info frame does not give its byte count: the cut only shows while
  // decoding. The clip keeps the announced length (the run is timed on it), the missing part is
  // silence, and the problem is logged.
  const Song& song = audiotest::LongSong();
  std::vector<unsigned char> bytes = audiotest::ReadBytes(song.path);
  const auto info = std::search(bytes.begin(), bytes.begin() + 200, std::begin("Info"), std::end("Info") - 1);
  ASSERT_NE(info, bytes.begin() + 200);
  std::fill(info + 12, info + 16, 0);  // the byte count follows the flags and the frame count
  bytes.resize(bytes.size() / 2);
  engine::LogCapture log;
  std::string error;
  auto clip = AudioClip::FromMemory(bytes, &error, "cut", {.background = false});
  ASSERT_TRUE(clip) << error;
  EXPECT_EQ(clip->samples(), song.frames);
  EXPECT_EQ(clip->decodedFrames(), song.frames);
  EXPECT_NE(clip->decodeProblem().find("decoding stopped at frame"), std::string::npos);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "cut: decoding stopped at frame"));
  const std::vector<float> pcm = AllFrames(*clip);
  EXPECT_GT(std::fabs(pcm[size_t(2 * audiotest::PeakNear(pcm, 2, 44100, 50))]), 0.5f);
  EXPECT_EQ(*std::max_element(pcm.begin() + 2 * 25 * 44100, pcm.end()), 0.0f);
}

// Serves a file's bytes, except that reads inside [holdFrom, holdTo) wait until released: the
// decoder's worker stalls there, so the test sees the clip between playable and decoded.
struct Gate {
  std::mutex mutex;
  std::condition_variable cv;
  bool open = false;
  void Release() {
    std::lock_guard<std::mutex> lock(mutex);
    open = true;
    cv.notify_all();
  }
};

class GatedSource : public engine::ByteSource {
 public:
  GatedSource(std::vector<unsigned char> bytes, int64_t holdFrom, std::shared_ptr<Gate> gate)
      : bytes_(std::move(bytes)), holdFrom_(holdFrom), holdTo_(int64_t(bytes_.size()) - 4096), gate_(std::move(gate)) {}
  int64_t size() const override { return int64_t(bytes_.size()); }
  int64_t ReadAt(int64_t offset, void* dst, size_t count) override {
    if (offset + int64_t(count) > holdFrom_ && offset < holdTo_) {
      std::unique_lock<std::mutex> lock(gate_->mutex);
      gate_->cv.wait(lock, [&] { return gate_->open; });
    }
    if (offset >= size()) return 0;
    const size_t n = std::min(count, bytes_.size() - size_t(offset));
    std::memcpy(dst, bytes_.data() + offset, n);
    return int64_t(n);
  }

 private:
  std::vector<unsigned char> bytes_;
  int64_t holdFrom_, holdTo_;
  std::shared_ptr<Gate> gate_;
};

TEST(AudioClip, IsPlayableWhileTheRestDecodesInTheBackground) {
  const Song& song = audiotest::LongSong();
  std::vector<unsigned char> bytes = audiotest::ReadBytes(song.path);
  auto gate = std::make_shared<Gate>();
  const int64_t holdFrom = int64_t(bytes.size()) / 4;  // ~10 s into the song
  std::string error;
  auto clip =
      AudioClip::FromSource(std::make_unique<GatedSource>(bytes, holdFrom, gate), "long", &error, {.leadSeconds = 2.0});
  // Released before the clip is destroyed (the worker may be waiting at the gate).
  std::shared_ptr<void> release(nullptr, [gate](void*) { gate->Release(); });
  ASSERT_TRUE(clip) << error;

  // Length exact, first seconds there, the rest not yet.
  EXPECT_EQ(clip->samples(), song.frames);
  EXPECT_GE(clip->decodedFrames(), 2 * 44100);
  EXPECT_LT(clip->decodedFrames(), clip->samples() / 2);
  EXPECT_FALSE(clip->isFullyDecoded());
  std::vector<float> buffer(2 * 1024);
  EXPECT_EQ(clip->ReadFrames(clip->decodedFrames(), 1024, buffer.data()), 0);

  // It plays: the first click sounds at 1 s; a jump to the click at 30 s (not decoded yet) is
  // silent, but the voice's time keeps going.
  engine::NullAudioDevice device(44100);
  auto voice = std::make_shared<engine::AudioVoice>();
  device.mixer().Add(voice);
  voice->SetClip(clip);
  std::vector<float> heard;
  device.SetTap([&](const float* s, int frames) { heard.insert(heard.end(), s, s + 2 * frames); });
  voice->Play();
  device.AdvanceFrames(44100 + 100);
  EXPECT_GT(std::fabs(heard[2 * audiotest::PeakNear(heard, 2, 44100, 50)]), 0.5f);
  heard.clear();
  voice->SetTime(30.0 - 0.01);
  device.AdvanceFrames(882);
  EXPECT_EQ(*std::max_element(heard.begin(), heard.end()), 0.0f);
  EXPECT_DOUBLE_EQ(voice->time(), 30.01);

  gate->Release();
  clip->WaitUntilDecoded();
  EXPECT_EQ(clip->decodedFrames(), clip->samples());
  auto whole = AudioClip::FromMemory(bytes, &error, "long", {.background = false});
  ASSERT_TRUE(whole) << error;
  EXPECT_EQ(AllFrames(*clip), AllFrames(*whole));

  heard.clear();
  voice->SetTime(30.0 - 0.01);
  device.AdvanceFrames(882);
  EXPECT_GT(std::fabs(heard[2 * audiotest::PeakNear(heard, 2, 441, 50)]), 0.5f);
}

TEST(ProbeCommand, PrintsTheClipOrWhyItCannotLoad) {
  const Song& song = audiotest::MonoSong();
  std::ostringstream out, err;
  EXPECT_EQ(engine::RunProbe({song.path}, out, err), 0);
  EXPECT_EQ(out.str(), "file: " + song.path + "\nsample rate: 22050\nchannels: 1\nframes: 66161\nseconds: 3.000499\n");
  EXPECT_EQ(err.str(), "");

  const std::string text = audiotest::TempDir() + "/notes.txt";
  audiotest::WriteBytes(text, {'h', 'i', '\n'});
  std::ostringstream out2, err2;
  EXPECT_EQ(engine::RunProbe({text}, out2, err2), 1);
  EXPECT_EQ(out2.str(), "");
  EXPECT_EQ(err2.str(), "probe: " + text + ": text, not MPEG audio\n");

  std::ostringstream out3, err3;
  EXPECT_EQ(engine::RunProbe({}, out3, err3), 2);
}

}  // namespace
