// Song clips decoded from MP3s that lame made from PCM of a known length.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <future>
#include <mutex>
#include <sstream>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioVoice.h"
#include "engine/audio/ByteSource.h"
#include "engine/audio/MpegStream.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/audio/ProbeCommand.h"
#include "engine/core/Log.h"
#include "tests/engine/audio_fixtures.h"

namespace {

using audiotest::Song;
using engine::AudioClip;

// Every frame, read in order as a player would (a streamed clip decodes as it goes).
std::vector<float> AllFrames(const AudioClip& clip) {
  std::vector<float> pcm(size_t(clip.samples() * clip.channels()));
  for (int64_t at = 0; at < clip.samples();) {
    const int64_t got = clip.ReadFramesWaiting(at, 4096, pcm.data() + at * clip.channels());
    if (got <= 0) break;
    at += got;
  }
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
  // delay and padding included; counted at once for a clip decoded whole, by the worker for a
  // streamed one, through a window smaller than the song.
  const Song& song = audiotest::UntaggedSong();
  for (const bool background : {false, true}) {
    SCOPED_TRACE(background);
    std::string error;
    auto clip = AudioClip::Open(
        song.path, &error, {.leadSeconds = 0.5, .aheadSeconds = 0.5, .behindSeconds = 0.2, .background = background});
    ASSERT_TRUE(clip) << error;
    EXPECT_GT(clip->samples(), song.frames);
    EXPECT_LT(clip->samples(), song.frames + 3 * 1152);
    EXPECT_EQ(clip->samples() % 1152, 0);
    EXPECT_EQ(clip->isHeldWhole(), !background);
    EXPECT_EQ(int64_t(AllFrames(*clip).size()), clip->samples() * clip->channels());
    EXPECT_EQ(clip->decodeProblem(), "");
  }
}

TEST(AudioClip, RefusesWhatIsNotMpegAudio) {
  const std::string dir = audiotest::TempDir();
  const Song& song = audiotest::CbrSong();
  std::vector<unsigned char> mp3 = audiotest::ReadBytes(song.path);
  std::vector<unsigned char> id3Only = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 20};
  id3Only.resize(30, 0);
  std::vector<unsigned char> noise(50000);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<unsigned char>((i * 2654435761u) >> 13);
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
  int waiting = 0;  // reads held at the gate now
  void Release() {
    std::lock_guard<std::mutex> lock(mutex);
    open = true;
    cv.notify_all();
  }
  // Until a read is held: the worker has decoded all it can before the gate.
  void WaitForAHeldRead() {
    std::unique_lock<std::mutex> lock(mutex);
    cv.wait(lock, [&] { return waiting > 0 || open; });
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
      ++gate_->waiting;
      gate_->cv.notify_all();
      gate_->cv.wait(lock, [&] { return gate_->open; });
      --gate_->waiting;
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
  auto clip = AudioClip::FromSource(std::make_unique<GatedSource>(bytes, holdFrom, gate), "long", &error,
                                    {.leadSeconds = 2.0, .aheadSeconds = 20.0, .behindSeconds = 4.0});
  // Released before the clip is destroyed (the worker may be waiting at the gate).
  std::shared_ptr<void> release(nullptr, [gate](void*) { gate->Release(); });
  ASSERT_TRUE(clip) << error;

  // Length exact, first seconds there, the rest not yet.
  EXPECT_EQ(clip->samples(), song.frames);
  EXPECT_FALSE(clip->isHeldWhole());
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

  // Once the bytes come, the window moves to where the reader is, sample-exact: the frames there
  // are the ones a whole decode has.
  gate->Release();
  auto whole = AudioClip::FromMemory(bytes, &error, "long", {.background = false});
  ASSERT_TRUE(whole) << error;
  ASSERT_TRUE(whole->isHeldWhole());
  std::vector<float> there(2 * 44100), expected(2 * 44100);
  ASSERT_EQ(clip->ReadFramesWaiting(29 * 44100, 44100, there.data()), 44100);
  ASSERT_EQ(whole->ReadFrames(29 * 44100, 44100, expected.data()), 44100);
  EXPECT_EQ(there, expected);
  clip->WaitUntilDecoded();
  heard.clear();
  voice->SetTime(30.0 - 0.01);
  device.AdvanceFrames(882);
  EXPECT_GT(std::fabs(heard[2 * audiotest::PeakNear(heard, 2, 441, 50)]), 0.5f);
}

// The song's bytes without the Info frame (the first frame).
std::vector<unsigned char> WithoutInfoFrame(std::vector<unsigned char> bytes) {
  engine::MpegStreamStart start;
  std::string why;
  auto source = engine::MakeMemoryByteSource(bytes);
  EXPECT_TRUE(engine::FindMpegStream(*source, &start, &why)) << why;
  EXPECT_TRUE(start.hasInfoFrame);
  bytes.erase(bytes.begin() + start.firstFrame, bytes.begin() + start.firstFrame + start.header.frameBytes);
  return bytes;
}

TEST(AudioClip, WithoutAnInfoFrameItPlaysWhileItsLengthIsCounted) {
  // The worker counts the frames after the clip is handed out. Meanwhile the clip plays its first
  // seconds, reads as having no end, and samples() waits; the count is what a whole decode has.
  const std::vector<unsigned char> bytes = WithoutInfoFrame(audiotest::ReadBytes(audiotest::LongSong().path));
  auto gate = std::make_shared<Gate>();
  std::string error;
  auto clip =
      AudioClip::FromSource(std::make_unique<GatedSource>(bytes, int64_t(bytes.size()) / 4, gate), "bare", &error);
  std::shared_ptr<void> release(nullptr, [gate](void*) { gate->Release(); });
  ASSERT_TRUE(clip) << error;
  gate->WaitForAHeldRead();
  EXPECT_FALSE(clip->lengthKnown());
  EXPECT_EQ(clip->knownSamples(), -1);
  EXPECT_FALSE(clip->isFullyDecoded());

  engine::NullAudioDevice device(44100);
  auto voice = std::make_shared<engine::AudioVoice>();
  device.mixer().Add(voice);
  voice->SetClip(clip);
  std::vector<float> heard;
  device.SetTap([&](const float* s, int frames) { heard.insert(heard.end(), s, s + 2 * frames); });
  voice->Play();
  device.AdvanceFrames(3 * 22050);  // the click at 1 s, late by the encoder's delay (nothing trims it)
  EXPECT_GT(std::fabs(heard[2 * audiotest::PeakNear(heard, 2, 44100, 1500)]), 0.5f);
  EXPECT_TRUE(voice->isPlaying());

  auto counted = std::async(std::launch::async, [&] { return clip->samples(); });
  EXPECT_EQ(counted.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  gate->Release();
  auto whole = AudioClip::FromMemory(bytes, &error, "whole", {.background = false});
  ASSERT_TRUE(whole) << error;
  EXPECT_EQ(counted.get(), whole->samples());
  EXPECT_EQ(clip->knownSamples(), whole->samples());
  EXPECT_EQ(AllFrames(*clip), AllFrames(*whole));
}

TEST(AudioClip, TheMixerCountsTheFramesAPlayingClipHadNotDecodedYet) {
  // A worker held back a few seconds in: what a voice plays past the decoded frames is
  // silence, counted as underrun frames at the output's rate, resampled or not.
  const Song& song = audiotest::LongSong();
  const std::vector<unsigned char> bytes = audiotest::ReadBytes(song.path);
  for (const int outRate : {44100, 48000}) {
    SCOPED_TRACE(outRate);
    auto gate = std::make_shared<Gate>();
    std::string error;
    auto clip =
        AudioClip::FromSource(std::make_unique<GatedSource>(bytes, 100000, gate), "held", &error, {.leadSeconds = 0.5});
    std::shared_ptr<void> release(nullptr, [gate](void*) { gate->Release(); });
    ASSERT_TRUE(clip) << error;
    gate->WaitForAHeldRead();
    const int64_t decoded = clip->decodedFrames();
    ASSERT_LT(decoded, 8 * 44100);
    engine::NullAudioDevice device(outRate);
    auto voice = std::make_shared<engine::AudioVoice>();
    device.mixer().Add(voice);
    voice->SetClip(clip);
    voice->Play();
    const int64_t played = 9 * outRate;
    device.AdvanceFrames(played);
    // Resampled, output frame j blends clip frames j·44100/outRate and the one after: silent from
    // the first j whose second frame is not decoded.
    const int64_t firstSilent = outRate == 44100 ? decoded : ((decoded - 1) * outRate + 44099) / 44100;
    EXPECT_EQ(device.mixer().underruns().frames, played - firstSilent);
    EXPECT_GE(device.mixer().underruns().blocks, 1);
    EXPECT_EQ(clip->fill().leastAhead, 0);
  }

  // A worker that keeps up (the voice waits for it between blocks) leaves none, through a
  // revive-like jump back of three seconds; nor is the silent end of a stream that ended early an
  // underrun: nothing is left there to decode.
  std::vector<unsigned char> cut = bytes;
  const auto info = std::search(cut.begin(), cut.begin() + 200, std::begin("Info"), std::end("Info") - 1);
  ASSERT_NE(info, cut.begin() + 200);
  std::fill(info + 12, info + 16, 0);  // no byte count: the cut shows only while decoding
  cut.resize(cut.size() / 2);
  std::string error;
  auto streamed = AudioClip::FromMemory(bytes, &error, "streamed", {.leadSeconds = 0.5, .aheadSeconds = 2.0});
  auto ended = AudioClip::FromMemory(cut, &error, "ended", {.background = false});
  ASSERT_TRUE(streamed && ended) << error;
  ASSERT_FALSE(streamed->isHeldWhole());
  engine::NullAudioDevice device(48000);
  for (const auto& clip : {streamed, ended}) {
    SCOPED_TRACE(clip->name());
    auto voice = std::make_shared<engine::AudioVoice>();
    device.mixer().Add(voice);
    voice->SetClip(clip);
    voice->Play();
    for (int block = 0; voice->isPlaying(); ++block) {
      if (block == 400) voice->SetTime(voice->time() - 3.0);
      clip->WaitUntilDecoded();
      device.AdvanceFrames(1024);
    }
    device.mixer().Remove(voice.get());
    EXPECT_EQ(device.mixer().underruns().frames, 0);
  }
  EXPECT_GT(streamed->fill().leastAhead, 44100);
  EXPECT_LE(streamed->fill().leastAhead, streamed->fill().window);
}

TEST(AudioClip, AStreamedClipHoldsAWindowNotTheSong) {
  // A 40 s song through a 3 s window: memory stays at the window's size, a straight read and a
  // read after any jump give the frames of a whole decode, the first second is always there (a
  // replay starts at once), and frames behind the reader stay for a revive that resumes there.
  const Song& song = audiotest::LongSong();
  const std::vector<unsigned char> bytes = audiotest::ReadBytes(song.path);
  std::string error;
  auto whole = AudioClip::FromMemory(bytes, &error, "whole", {.background = false});
  ASSERT_TRUE(whole) << error;
  auto clip = AudioClip::Open(song.path, &error, {.leadSeconds = 1.0, .aheadSeconds = 2.0, .behindSeconds = 1.0});
  ASSERT_TRUE(clip) << error;
  EXPECT_FALSE(clip->isHeldWhole());
  EXPECT_EQ(clip->samples(), whole->samples());
  EXPECT_LT(clip->pcmBytes(), size_t(5 * 44100 * 4));
  EXPECT_GT(whole->pcmBytes(), size_t(40 * 44100 * 4));
  EXPECT_EQ(AllFrames(*clip), AllFrames(*whole));

  auto framesAt = [](const AudioClip& c, int64_t first, int64_t count) {
    std::vector<float> out(size_t(count * c.channels()));
    EXPECT_EQ(c.ReadFramesWaiting(first, count, out.data()), count);
    return out;
  };
  for (int64_t at : {int64_t{25 * 44100 + 17}, int64_t{3 * 44100 + 5}, song.frames - 1000, int64_t{44100 - 10}}) {
    SCOPED_TRACE(at);
    EXPECT_EQ(framesAt(*clip, at, 1000), framesAt(*whole, at, 1000));
  }
  // Reading at 20 s, then going back half a second: still held.
  framesAt(*clip, 20 * 44100, 44100);
  clip->WaitUntilDecoded();
  std::vector<float> back(2 * 4096);
  EXPECT_EQ(clip->ReadFrames(20 * 44100 + 22050, 4096, back.data()), 4096);
  // The kept first second reads at once wherever the window is.
  EXPECT_EQ(clip->ReadFrames(0, 4096, back.data()), 4096);
  EXPECT_EQ(clip->decodeProblem(), "");
}

TEST(AudioClip, OddFilesHaveTheLengthAndTheFramesMpg123Decodes) {
  // Free format, cut at the end, cut in half, junk before the first frame, a huge tag, MPEG-2 and
  // MPEG-2.5: the clip's frames are exactly what the mpg123 command decodes from the same file.
  const std::string dir = audiotest::TempDir() + "/odd";
  std::filesystem::create_directories(dir);
  const std::string wav = dir + "/tone.wav";
  audiotest::WriteWav(wav, 44100, 2, audiotest::TonePcm(44100, 2, 3 * 44100 + 77, {22050, 100000}));
  auto lame = [&](const std::string& name, std::vector<std::string> options) {
    std::vector<std::string> argv = {"lame", "--quiet", "--noreplaygain"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(wav);
    argv.push_back(dir + "/" + name);
    EXPECT_EQ(audiotest::Run(argv), 0) << name;
    return audiotest::ReadBytes(dir + "/" + name);
  };
  const std::vector<unsigned char> cbr = lame("cbr.mp3", {"-b", "128"});
  const std::vector<unsigned char> freeFormat = lame("free.mp3", {"--freeformat", "-b", "400"});
  lame("hugetag.mp3", {"-b", "128", "--tt", "Huge", "--pad-id3v2-size", "3000000"});
  lame("mpeg2.mp3", {"--resample", "16", "-b", "64"});
  lame("mpeg25.mp3", {"--resample", "8", "-b", "32", "-m", "m"});
  // Without an Info frame (-t): the worker counts the frames while the clip plays.
  const std::vector<unsigned char> bare = lame("bare.mp3", {"-t", "-b", "128"});
  lame("barevbr.mp3", {"-t", "-V", "4"});
  lame("barefree.mp3", {"-t", "--freeformat", "-b", "400"});
  lame("baretag.mp3", {"-t", "-b", "128", "--tt", "Huge", "--pad-id3v2-size", "3000000"});
  lame("bare25.mp3", {"-t", "--resample", "8", "-b", "32", "-m", "m"});
  std::vector<unsigned char> junk(7000);
  for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<unsigned char>((i * 2654435761u) >> 11);
  std::vector<unsigned char> bareJunk = junk;
  junk.insert(junk.end(), cbr.begin(), cbr.end());
  audiotest::WriteBytes(dir + "/junk.mp3", junk);
  bareJunk.insert(bareJunk.end(), bare.begin(), bare.end());
  audiotest::WriteBytes(dir + "/barejunk.mp3", bareJunk);
  audiotest::WriteBytes(dir + "/barecut.mp3", {bare.begin(), bare.end() - 100});
  audiotest::WriteBytes(dir + "/cut.mp3", {cbr.begin(), cbr.end() - 100});
  audiotest::WriteBytes(dir + "/half.mp3", {cbr.begin(), cbr.begin() + long(cbr.size() / 2)});
  audiotest::WriteBytes(dir + "/freecut.mp3", {freeFormat.begin(), freeFormat.end() - 300});

  struct Case {
    const char* file;
    bool cut;
  };
  const Case cases[] = {{"free.mp3", false},   {"cut.mp3", true},       {"half.mp3", true},      {"freecut.mp3", true},
                        {"junk.mp3", false},   {"hugetag.mp3", false},  {"mpeg2.mp3", false},    {"mpeg25.mp3", false},
                        {"bare.mp3", false},   {"barevbr.mp3", false},  {"barefree.mp3", false}, {"baretag.mp3", false},
                        {"bare25.mp3", false}, {"barejunk.mp3", false}, {"barecut.mp3", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = dir + "/" + c.file;
    const std::string decoded = path + ".wav";
    ASSERT_EQ(audiotest::Run({"mpg123", "-q", "-w", decoded, path}), 0);
    const std::vector<unsigned char> out = audiotest::ReadBytes(decoded);
    ASSERT_GT(out.size(), 44u);
    const int channels = out[22];
    const int rate = out[24] | out[25] << 8 | out[26] << 16;
    const auto data = std::search(out.begin(), out.end(), std::begin("data"), std::end("data") - 1);
    ASSERT_NE(data, out.end());
    const std::vector<int16_t> theirs = [&] {
      std::vector<int16_t> pcm(size_t(out.end() - (data + 8)) / 2);
      std::memcpy(pcm.data(), &*(data + 8), pcm.size() * 2);
      return pcm;
    }();

    engine::LogCapture log;
    std::string error;
    auto clip = AudioClip::Open(path, &error, {.leadSeconds = 0.5, .aheadSeconds = 0.5, .behindSeconds = 0.2});
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->frequency(), rate);
    EXPECT_EQ(clip->channels(), channels);
    EXPECT_EQ(clip->samples(), int64_t(theirs.size()) / channels);
    const std::vector<float> ours = AllFrames(*clip);
    ASSERT_EQ(ours.size(), theirs.size());
    size_t differ = 0;
    for (size_t i = 0; i < ours.size(); ++i) differ += std::lround(ours[i] * 32768.0f) != theirs[i];
    EXPECT_EQ(differ, 0u);
    EXPECT_EQ(clip->decodeProblem(), "");
    // A jump far away lands on the same frames (the seek goes by the frame index), except in a
    // VBR stream without an Info frame, where a seek of libmpg123 does not give the frames a
    // straight decode has.
    if (std::string(c.file) != "barevbr.mp3") {
      for (const int64_t at : {clip->samples() / 2 + 17, clip->samples() - 3000, int64_t{100}}) {
        SCOPED_TRACE(at);
        std::vector<float> there(size_t(1000 * channels));
        ASSERT_EQ(clip->ReadFramesWaiting(at, 1000, there.data()), 1000);
        size_t off = 0;
        for (size_t i = 0; i < there.size(); ++i)
          off += std::lround(there[i] * 32768.0f) != theirs[size_t(at) * channels + i];
        EXPECT_EQ(off, 0u);
      }
    }
    EXPECT_EQ(!clip->loadWarning().empty(), c.cut) << clip->loadWarning();
    EXPECT_EQ(log.Contains(engine::LogLevel::Warning, "cut short"), c.cut);
  }
}

TEST(ProbeCommand, RefusesWhatIsNotARegularFileAtOnce) {
  // Opening a FIFO for reading waits for a writer: the probe must not.
  const std::string fifo = audiotest::TempDir() + "/song.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  auto probe = std::async(std::launch::async, [&] {
    std::ostringstream out, err;
    const int status = engine::RunProbe({fifo, audiotest::TempDir()}, out, err);
    return std::make_pair(status, err.str());
  });
  if (probe.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    ADD_FAILURE() << "probe blocks on a FIFO";
    const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // lets the blocked open return
    probe.wait();
    if (writer >= 0) close(writer);
    return;
  }
  const auto [status, err] = probe.get();
  EXPECT_EQ(status, 1);
  EXPECT_NE(err.find(fifo + ": not a regular file (a pipe (FIFO))"), std::string::npos) << err;
  EXPECT_NE(err.find(audiotest::TempDir() + ": not a regular file (a folder)"), std::string::npos) << err;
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
