// FileHelper against a real HTTP server on 127.0.0.1: what reaches the cache, what never does,
// and loading cached files back.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/host/HeadlessHost.h"
#include "engine/net/WebRequest.h"
#include "game/base/CoDelegator.h"
#include "game/songs/FileHelper.h"
#include "tests/game/songs_fixtures.h"
#include "tests/support/EngineFixture.h"

namespace {

using namespace songtest;
namespace fs = std::filesystem;

// Each test gets its own fixture object, and with it its own server and host. Tests hand a
// FileHelper routine to RunRoutine and then check the callbacks, the log and the listing of
// dataDir. Members are destroyed in reverse order, so the host is gone before the server its
// requests talk to.
class FileHelperTest : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The default limits are static and outlive the test, so TearDown puts this copy back. Without
    // that, the half-second stall limit would carry over into later tests of the same process.
    saved_ = engine::WebRequest::DefaultLimits();
    engine::WebLimits quick = saved_;
    quick.stallTimeoutMs = 500;  // a stalled body fails in half a second
    engine::WebRequest::SetDefaultLimits(quick);
    server.Put("Song.mp3", MakeMp3(1.5).bytes);
    server.Put("Song.bin", MakeNotes({1.0f, 2.0f}));
  }
  void TearDown() override {
    engine::WebRequest::SetDefaultLimits(saved_);
    EngineTest::TearDown();
  }
  // Starts a routine on the shared host and runs frames until it ends.
  void RunRoutine(engine::Routine routine) {
    engine::Coroutine c = CoDelegator::Coroutine(std::move(routine));
    // A fatal assertion in a helper returns from the helper alone. A routine still running after
    // the 20 seconds of RunUntil marks the test as failed, but the calling test goes on to its own
    // checks.
    ASSERT_TRUE(RunUntil(host, [&] { return c.IsDone(); }));
  }
  std::string Cache(const std::string& name) const { return dataDir + "/" + name; }

  SongServer server;
  engine::HeadlessHost host;
  engine::WebLimits saved_;
};

// Counts, not flags, so that a callback called twice shows as 2. The lambdas hold a pointer to
// this object, so it has to outlive the routine that carries them.
struct Outcome {
  int completed = 0;
  int failed = 0;
  FileHelper::Action Complete() {
    return [this] { ++completed; };
  }
  FileHelper::Action Fail() {
    return [this] { ++failed; };
  }
};

TEST_F(FileHelperTest, DownloadsWriteTheWholeBodyAndFailuresLeaveNothingInTheCache) {
  struct Case {
    const char* route;
    bool ok;
    const char* logged;  // in the warning of a failure
  };
  // 404 and 500 fail on the status; cut and stall declare the full size and send half, so they
  // fail in the body. The stall case ends through the 500 ms limit from SetUp, well before the
  // server's own 20 second hold.
  const Case cases[] = {
      {"files", true, ""},
      {"404", false, "404"},
      {"500", false, "500"},
      {"cut", false, "closed"},
      {"stall", false, "No data received"},
  };
  for (const Case& c : cases) {
    for (bool bin : {false, true}) {
      SCOPED_TRACE(std::string(c.route) + (bin ? " GetBin" : " GetSong"));
      const std::string name = bin ? "Song.bin" : "Song.mp3";
      engine::LogCapture logs;
      Outcome out;
      const std::string url = server.Url(c.route, name);
      RunRoutine(bin ? FileHelper::GetBin(url, Cache(name), out.Complete(), out.Fail())
                     : FileHelper::GetSong(url, Cache(name), out.Complete(), out.Fail()));
      EXPECT_EQ(out.completed, c.ok ? 1 : 0);
      EXPECT_EQ(out.failed, c.ok ? 0 : 1);
      if (c.ok) {
        EXPECT_EQ(ReadFile(Cache(name)), bin ? MakeNotes({1.0f, 2.0f}) : MakeMp3(1.5).bytes);
        // Comparing the whole listing also catches a temporary file left beside the finished one.
        EXPECT_EQ(List(dataDir), std::vector<std::string>{name});
        // The next round starts from an empty folder; a leftover here would break the emptiness
        // check of the failing routes.
        fs::remove(Cache(name));
      } else {
        // The message after the macro is evaluated when the check fails, so front() runs with a
        // name in the list.
        EXPECT_TRUE(List(dataDir).empty()) << "left behind: " << List(dataDir).front();
        EXPECT_TRUE(logs.Contains(engine::LogLevel::Warning, url)) << "the failure names the link";
        EXPECT_TRUE(logs.Contains(engine::LogLevel::Warning, c.logged)) << "and what went wrong";
      }
    }
  }
}

TEST_F(FileHelperTest, ANewDownloadReplacesAnExistingFileAndAFailedOneKeepsIt) {
  WriteFile(Cache("Song.mp3"), "an older version of the song");
  Outcome out;
  RunRoutine(FileHelper::GetSong(server.Url("files", "Song.mp3"), Cache("Song.mp3"), out.Complete(), out.Fail()));
  EXPECT_EQ(out.completed, 1);
  EXPECT_EQ(ReadFile(Cache("Song.mp3")), MakeMp3(1.5).bytes);

  // A cut transfer over it leaves the complete file as it was, and no temporary file.
  RunRoutine(FileHelper::GetSong(server.Url("cut", "Song.mp3"), Cache("Song.mp3"), out.Complete(), out.Fail()));
  EXPECT_EQ(out.failed, 1);
  EXPECT_EQ(ReadFile(Cache("Song.mp3")), MakeMp3(1.5).bytes);
  EXPECT_EQ(List(dataDir), std::vector<std::string>{"Song.mp3"});
}

TEST_F(FileHelperTest, AFailedWriteCallsOnError) {
  // The cache folder is a file: nothing can be written under it (even as root).
  WriteFile(Cache("blocked"), "not a folder");
  engine::LogCapture logs;
  Outcome out;
  RunRoutine(
      FileHelper::GetSong(server.Url("files", "Song.mp3"), Cache("blocked/Song.mp3"), out.Complete(), out.Fail()));
  EXPECT_EQ(out.completed, 0);
  EXPECT_EQ(out.failed, 1);
  EXPECT_EQ(List(dataDir), std::vector<std::string>{"blocked"});
  EXPECT_TRUE(logs.Contains(engine::LogLevel::Warning, "GetSong failed"));
}

TEST_F(FileHelperTest, AbandonedDownloadCallsNothingAndLeavesNoTemporaryFile) {
  Outcome out;
  engine::Coroutine c = CoDelegator::Coroutine(
      FileHelper::GetSong(server.Url("stall", "Song.mp3"), Cache("Song.mp3"), out.Complete(), out.Fail()));
  // Wait until half the body sits in the temporary file, then stop the routine.
  ASSERT_TRUE(RunUntil(
      host, [&] { return !List(dataDir).empty(); }, 5.0));
  // The stall limit of 500 ms is running here too. The stop comes as soon as the folder is not
  // empty, because a longer wait would let the download fail by itself and count in out.failed.
  CoDelegator::StopCoroutineEx(c);
  c = {};  // the handle would keep the stopped routine (and its request) alive
  host.RunFrames(3);
  EXPECT_TRUE(List(dataDir).empty());
  // Both counters only go up, so a sum of 0 means that neither callback ran, not even in the
  // frames after the stop.
  EXPECT_EQ(out.completed + out.failed, 0);
}

TEST_F(FileHelperTest, LoadsHandBackTheCachedBytesAndAPlayableClip) {
  const Mp3& mp3 = MakeMp3(1.5);
  WriteFile(Cache("Song.mp3"), mp3.bytes);
  WriteFile(Cache("Song.bin"), MakeNotes({1.0f}));

  std::vector<std::uint8_t> bytes;
  Outcome out;
  RunRoutine(FileHelper::LoadBin(
      "Song", [&](const std::vector<std::uint8_t>& b) { bytes = b; }, out.Fail()));
  const std::string notes = MakeNotes({1.0f});
  // Copying through the iterators turns each char into its unsigned byte value: a char of -1
  // becomes 255, the same byte that the load hands back.
  EXPECT_EQ(bytes, std::vector<std::uint8_t>(notes.begin(), notes.end()));

  std::shared_ptr<engine::AudioClip> clip;
  RunRoutine(FileHelper::LoadSong(
      "Song", [&](std::shared_ptr<engine::AudioClip> c) { clip = c; }, out.Fail()));
  ASSERT_NE(clip, nullptr);
  // 1.5 s at 44100 Hz is 66150 frames. MP3 audio comes in whole blocks of 1152, and 66150 is not a
  // multiple of that, so equality here needs the encoder's padding to be cut off.
  EXPECT_EQ(clip->samples(), mp3.frames);  // exactly what lame was given
  EXPECT_EQ(clip->frequency(), mp3.rate);
  EXPECT_EQ(clip->channels(), mp3.channels);
  EXPECT_EQ(clip->name(), "Song");
  EXPECT_GT(clip->decodedFrames(), 0);
  EXPECT_EQ(out.failed, 0);
  EXPECT_EQ(FileHelper::LocalUrl("Song", ".mp3"), "file://" + dataDir + "/Song.mp3");
}

// A server that answers 200 with the wrong thing: an error page, nothing, the other file. The body
// is a failed download like any other, and nothing reaches the cache to be taken for the song.
TEST_F(FileHelperTest, ABodyThatIsNotWhatWasAskedForIsAFailedDownload) {
  const std::string page = "<!DOCTYPE html><html><body><h1>Welcome to our portal</h1></body></html>\n";
  server.Put("Page.mp3", page);
  server.Put("Page.bin", page);
  server.Put("Empty.mp3", "");
  server.Put("Empty.bin", "");
  server.Put("Swapped.bin", MakeMp3(1.5).bytes);
  server.Put("Swapped.mp3", MakeNotes({1.0f, 2.0f}));
  // This one is a well-formed MIDI file with a track but no notes in it, and it counts as a failed
  // download too.
  server.Put("NoNotes.bin", MakeNotes({}));
  for (const char* file :
       {"Page.mp3", "Page.bin", "Empty.mp3", "Empty.bin", "Swapped.mp3", "Swapped.bin", "NoNotes.bin"}) {
    SCOPED_TRACE(file);
    const bool bin = std::string(file).ends_with(".bin");
    engine::LogCapture logs;
    Outcome out;
    const std::string url = server.Url("files", file);
    RunRoutine(bin ? FileHelper::GetBin(url, Cache(file), out.Complete(), out.Fail())
                   : FileHelper::GetSong(url, Cache(file), out.Complete(), out.Fail()));
    EXPECT_EQ(out.completed, 0);
    EXPECT_EQ(out.failed, 1);
    EXPECT_TRUE(List(dataDir).empty()) << "cached: " << List(dataDir).front();
    EXPECT_TRUE(logs.Contains(engine::LogLevel::Warning, url));
    EXPECT_TRUE(logs.Contains(engine::LogLevel::Warning, bin ? "not a note file" : "not a song the game can play"));
  }
}

// A 200 answer that is not the whole song (its Content-Length to match): cut short, or with
// something else after it, is refused before it reaches the cache, since a run on it would be
// graded on a song that is not there. The tags an encoder closes a file with are fine.
TEST_F(FileHelperTest, OnlyAWholeSongReachesTheCache) {
  const std::string song = MakeMp3(3.0).bytes;
  std::string id3v1(128, ' ');
  id3v1.replace(0, 3, "TAG");
  // An APEv2 tag of one item ("Title" = "Song") and its footer, whose size counts both.
  const std::string ape = std::string("\x04\0\0\0\0\0\0\0Title\0Song", 18);
  std::string footer = "APETAGEX";
  footer += std::string("\xD0\x07\x00\x00", 4);  // version 2000
  const uint32_t apeSize = static_cast<uint32_t>(ape.size() + 32);
  footer += std::string(reinterpret_cast<const char*>(&apeSize), 4);
  footer += std::string("\x01\x00\x00\x00", 4);  // one item
  footer += std::string(4, '\0') + std::string(8, '\0');
  struct Case {
    const char* name;
    std::string body;
    const char* said;  // empty: cached
  };
  const Case cases[] = {
      {"Whole", song, ""},
      {"Tagged", song + ape + footer + id3v1, ""},
      {"FirstBytes", song.substr(0, 3000), "cut short"},
      {"AFrameShort", song.substr(0, song.size() - 418), "cut short"},
      {"Junk", song + std::string(4u << 20, '\x5A'), "not MPEG audio after"},
      {"Twice", song + song, "longer than it says"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.Put(std::string(c.name) + ".mp3", c.body);
    engine::LogCapture logs;
    Outcome out;
    const std::string file = std::string(c.name) + ".mp3";
    RunRoutine(FileHelper::GetSong(server.Url("files", file), Cache(file), out.Complete(), out.Fail()));
    const bool cached = *c.said == 0;
    EXPECT_EQ(out.completed, cached ? 1 : 0);
    EXPECT_EQ(fs::exists(Cache(file)), cached);
    if (!cached) {
      EXPECT_TRUE(logs.Contains(engine::LogLevel::Warning, c.said)) << c.said;
    }
  }
  // A cached song cut short later (a copy interrupted, a disk fault) is not played but fetched again.
  WriteFile(Cache("Cut.mp3"), song.substr(0, song.size() / 2));
  Outcome out;
  bool delivered = false;
  RunRoutine(FileHelper::LoadSong(
      "Cut", [&](std::shared_ptr<engine::AudioClip>) { delivered = true; }, out.Fail()));
  EXPECT_FALSE(delivered);
  EXPECT_EQ(out.failed, 1);
  EXPECT_FALSE(fs::exists(Cache("Cut.mp3")));
}

TEST_F(FileHelperTest, MissingOrUnusableCachedFilesFailThroughOnErrorAndUnusableOnesGo) {
  WriteFile(Cache("Text.mp3"), "this is not a song at all, only some words in a file");
  WriteFile(Cache("Empty.mp3"), "");
  WriteFile(Cache("Page.bin"), "<html><body>404</body></html>");
  WriteFile(Cache("Empty.bin"), "");
  struct Case {
    const char* name;
    bool song;
  };
  // The flag picks both the load call and the extension, so Empty appears twice, for Empty.mp3 and
  // Empty.bin. Absent has no file under either extension and checks that a missing file ends in
  // the error callback.
  for (const Case& c : {Case{"Absent", false}, Case{"Absent", true}, Case{"Text", true}, Case{"Empty", true},
                        Case{"Page", false}, Case{"Empty", false}}) {
    SCOPED_TRACE(std::string(c.name) + (c.song ? ".mp3" : ".bin"));
    Outcome out;
    bool delivered = false;
    if (c.song)
      RunRoutine(FileHelper::LoadSong(
          c.name, [&](std::shared_ptr<engine::AudioClip>) { delivered = true; }, out.Fail()));
    else
      RunRoutine(FileHelper::LoadBin(
          c.name, [&](const std::vector<std::uint8_t>&) { delivered = true; }, out.Fail()));
    EXPECT_FALSE(delivered);
    EXPECT_EQ(out.failed, 1);
    // So the next try fetches the file again instead of failing on it for ever.
    EXPECT_FALSE(fs::exists(Cache(std::string(c.name) + (c.song ? ".mp3" : ".bin"))));
  }
  EXPECT_TRUE(List(dataDir).empty()) << List(dataDir).front();
}

TEST_F(FileHelperTest, UnsafeSongNamesNeverBecomePaths) {
  // A file beside the cache folder that a "../" name would reach.
  const std::string outside = fs::path(dataDir).parent_path() / (fs::path(dataDir).filename().string() + "-x.bin");
  // Valid notes, so a load that followed the path out of the folder would deliver them and set
  // delivered.
  WriteFile(outside, MakeNotes({1.0f}));
  // If dataDir is /tmp/t/data, the file above is /tmp/t/data-x.bin and this name is ../data-x.
  // Appending .bin to it inside dataDir gives exactly that file.
  const std::string escaping = "../" + fs::path(dataDir).filename().string() + "-x";
  // The name with a zero byte is built with its length, 8, since the constructor from a plain
  // literal would stop at "bad".
  for (const std::string& name :
       {std::string(), escaping, std::string("a/b"), std::string("a\\b"), std::string("..hidden"),
        std::string("bad\0name", 8), std::string("tab\tname"), std::string("del\x7f")}) {
    SCOPED_TRACE(name);
    engine::LogCapture logs;
    Outcome out;
    bool delivered = false;
    RunRoutine(FileHelper::LoadBin(
        name, [&](const std::vector<std::uint8_t>&) { delivered = true; }, out.Fail()));
    RunRoutine(FileHelper::LoadSong(
        name, [&](std::shared_ptr<engine::AudioClip>) { delivered = true; }, out.Fail()));
    EXPECT_FALSE(delivered);
    EXPECT_EQ(out.failed, 2);
    EXPECT_EQ(logs.Count("refused song name"), 2);
  }
  fs::remove(outside);
}

}  // namespace
