// WebRequest on local URLs (files, packaged assets) and its worker step and callbacks.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "engine/core/Application.h"
#include "engine/net/LocalUrl.h"
#include "engine/net/StagedFile.h"
#include "engine/net/WebRequest.h"
#include "tests/engine/net_test_support.h"

namespace {

using engine::Application;
using engine::WebLimits;
using engine::WebRequest;
using engine::WebRequestOptions;
using engine::WebResult;
using engine::WorkerOutcome;
using namespace nettest;

std::string FileUrl(const std::string& path) { return "file://" + path; }
// The part before the exclamation mark has to be this application's own data path. The same shape
// with another path in front, as in the "/elsewhere" case below, is refused as not packaged.
std::string PackagedUrl(const std::string& name) {
  return "jar:file://" + Application::dataPath() + "!/assets/" + name;
}

// Gives each test its own scratch folder and points the packaged-assets path, which is static
// state of Application, at a subfolder of it. The previous path is kept and put back, so that
// later tests in the same process do not look inside a deleted folder.
class NetLocal : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old path has to be saved before it is overwritten. The "package" folder made here also
    // shows up in the folder listings that tests compare against.
    savedPackaged_ = Application::packagedAssetsPath();
    Application::SetPackagedAssetsPath((dir_.path() / "package").string());
    fs::create_directories(dir_.path() / "package");
  }
  // Runs before the fixture's members are destroyed, so the global path stops pointing into dir_
  // before the folder is removed.
  void TearDown() override { Application::SetPackagedAssetsPath(savedPackaged_); }

  ScratchDir dir_;
  std::string savedPackaged_;
};

TEST_F(NetLocal, FileUrlIsReadDuringTheNextPump) {
  std::string path = dir_ / "Song.bin";
  // The length is given because the literal holds zero bytes. Without it the string would end
  // after "MThd" and the test would no longer cover binary content.
  WriteFile(path, std::string("MThd\0\0\0\6", 8));
  auto req = WebRequest::Get(FileUrl(path));
  engine::WebRequestWait wait = req->Wait();  // what a routine polls once per frame
  // Creating the request does not complete it, even for a local file. The single PumpAll below is
  // enough to finish it, since no worker step or download destination is involved.
  EXPECT_FALSE(req->isDone());
  EXPECT_FALSE(wait.IsDone());
  WebRequest::PumpAll();
  ASSERT_TRUE(req->isDone());
  EXPECT_TRUE(wait.IsDone());
  EXPECT_EQ(req->result(), WebResult::Success) << req->error();
  // No HTTP exchange took place, so there is no status to report and the code stays 0 although the
  // request succeeded.
  EXPECT_EQ(req->responseCode(), 0);
  EXPECT_EQ(req->text(), std::string("MThd\0\0\0\6", 8));
  EXPECT_EQ(req->expectedBytes(), 8);
  EXPECT_EQ(req->downloadedBytes(), 8u);
}

TEST_F(NetLocal, PackagedAssetUrlReadsFromThePackagedFolder) {
  WriteFile(dir_ / "package/song_db1.db", "database bytes");
  auto req = WebRequest::Get(PackagedUrl("song_db1.db"));
  ASSERT_TRUE(PumpUntilDone(req));
  EXPECT_EQ(req->result(), WebResult::Success) << req->error();
  EXPECT_EQ(req->text(), "database bytes");
}

TEST_F(NetLocal, UnreadableLocalUrlsAreConnectionErrors) {
  // This file really exists at the place "../outside.db" leads to from the packaged folder. The
  // case below therefore shows that the climb out of the folder is refused, not merely that
  // nothing was found.
  WriteFile(dir_ / "outside.db", "not packaged");
  WriteFile(dir_ / "big.bin", std::string(2000, 'x'));
  WebRequestOptions small;
  // The limits have to hold a value before one field can be changed through them. The limit of
  // 1000 is then below the 2000 bytes of big.bin, while the other cases run with default options.
  small.limits = WebLimits{};
  small.limits->maxBodyBytes = 1000;
  struct Case {
    std::string url;
    WebRequestOptions options;
    const char* fragment;
  } cases[] = {
      {FileUrl(dir_ / "absent.bin"), {}, "No such file"},
      {FileUrl(dir_.path().string()), {}, "Not a file"},
      {FileUrl(dir_ / "big.bin"), small, "exceeds the limit of 1000 bytes"},
      {PackagedUrl("../outside.db"), {}, "Not a packaged asset"},
      {PackagedUrl("absent.db"), {}, "No such file"},
      {"jar:file:///elsewhere!/assets/song_db1.db", {}, "Not a packaged asset"},
      {"ftp://127.0.0.1/song.mp3", {}, "Unsupported URL"},
      {"", {}, "Unsupported URL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    std::string dest = dir_ / "dest.bin";
    // Every URL is tried both as a request kept in memory and as a download, because both must end
    // in the same result and error text.
    auto buffered = WebRequest::Get(c.url, c.options);
    auto download = WebRequest::Download(c.url, dest, c.options);
    ASSERT_TRUE(PumpUntilDone(buffered));
    ASSERT_TRUE(PumpUntilDone(download));
    for (auto* req : {buffered.get(), download.get()}) {
      EXPECT_EQ(req->result(), WebResult::ConnectionError);
      EXPECT_NE(req->error().find(c.fragment), std::string::npos) << req->error();
      EXPECT_TRUE(req->bytes().empty());
    }
    // Neither dest.bin nor a temporary file may appear after a failure. The "package" entry comes
    // from SetUp.
    EXPECT_EQ(List(dir_.path()), (std::vector<std::string>{"big.bin", "outside.db", "package"}));
  }
}

TEST_F(NetLocal, DownloadOfAFileUrlCopiesItIntoPlace) {
  std::string source = dir_ / "source.mp3";
  std::string dest = dir_ / "cache/Song.mp3";
  // The letters of Pattern depend on the position, so a lost, repeated or swapped block would show
  // in the comparison, not just a wrong length.
  WriteFile(source, Pattern(200000));
  fs::create_directories(dir_.path() / "cache");
  // The destination already exists, so the download has to replace it. The listing at the end
  // shows that the temporary file is gone from the same folder.
  WriteFile(dest, "old");
  auto req = WebRequest::Download(FileUrl(source), dest);
  ASSERT_TRUE(PumpUntilDone(req));
  ASSERT_EQ(req->result(), WebResult::Success) << req->error();
  EXPECT_EQ(ReadFile(dest), Pattern(200000));
  EXPECT_EQ(List(dir_.path() / "cache"), std::vector<std::string>{"Song.mp3"});
}

// The check a download's body gets before the rename: a refused body never replaces what the
// destination held, and leaves no temporary file.
TEST_F(NetLocal, VerifyStepChecksTheWholeBodyOffTheMainThreadBeforeTheRename) {
  WriteFile(dir_ / "good.mp3", Pattern(70000));
  WriteFile(dir_ / "page.mp3", "<html>not here</html>");
  const std::string dest = dir_ / "cache/Song.mp3";
  fs::create_directories(dir_.path() / "cache");
  WriteFile(dest, "old");
  const std::thread::id mainThread = std::this_thread::get_id();
  // Filled in by the verify callback on another thread. The test reads it after PumpUntilDone has
  // returned true, when the callback has finished.
  struct Seen {
    std::thread::id thread;
    std::string body;
    int calls = 0;
  };
  // Builds a verify callback that records its call in the given Seen. It holds a reference, so the
  // Seen has to outlive the request. An empty return value accepts the body, and any other text
  // refuses it and becomes the request's error.
  auto verifier = [](Seen& seen) {
    return [&seen](const std::string& tempPath) {
      seen.thread = std::this_thread::get_id();
      seen.body = ReadFile(tempPath);
      ++seen.calls;
      // Searching backwards from position 0 can match only at the very start, so this is a "starts
      // with" test that does not scan the whole body.
      return seen.body.rfind("<html>", 0) == 0 ? std::string("an HTML page, not audio") : std::string();
    };
  };
  Seen refused, accepted, skipped;
  WebRequestOptions o;
  o.verify = verifier(refused);
  // Refused case: the read itself works, so the result is DataProcessingError and not
  // ConnectionError, and the destination still holds "old" afterwards.
  auto bad = WebRequest::Download(FileUrl(dir_ / "page.mp3"), dest, o);
  ASSERT_TRUE(PumpUntilDone(bad));
  EXPECT_EQ(bad->result(), WebResult::DataProcessingError);
  EXPECT_EQ(bad->error(), "an HTML page, not audio");
  EXPECT_EQ(ReadFile(dest), "old");
  EXPECT_EQ(List(dir_.path() / "cache"), std::vector<std::string>{"Song.mp3"});
  EXPECT_EQ(refused.body, "<html>not here</html>");
  EXPECT_NE(refused.thread, mainThread);

  o.verify = verifier(accepted);
  auto good = WebRequest::Download(FileUrl(dir_ / "good.mp3"), dest, o);
  ASSERT_TRUE(PumpUntilDone(good));
  ASSERT_EQ(good->result(), WebResult::Success) << good->error();
  EXPECT_EQ(accepted.body, Pattern(70000));  // the whole body, before the rename
  EXPECT_EQ(ReadFile(dest), Pattern(70000));
  EXPECT_EQ(List(dir_.path() / "cache"), std::vector<std::string>{"Song.mp3"});

  o.verify = verifier(skipped);  // nothing to check when the transfer failed
  auto missing = WebRequest::Download(FileUrl(dir_ / "absent.mp3"), dest, o);
  ASSERT_TRUE(PumpUntilDone(missing));
  EXPECT_EQ(missing->result(), WebResult::ConnectionError);
  EXPECT_EQ(skipped.calls, 0);
}

TEST_F(NetLocal, DestinationThatCannotBeWrittenIsADataProcessingError) {
  WriteFile(dir_ / "source.bin", "bytes");
  // A regular file stands where the destination's parent folder should be, so nothing can be
  // created beneath it. The source is readable, which leaves the writing side as the cause of the
  // failure.
  WriteFile(dir_ / "blocker", "a file where a folder should be");
  auto req = WebRequest::Download(FileUrl(dir_ / "source.bin"), dir_ / "blocker/Song.bin");
  // The failure is not reported by the Download call itself. The caller learns of it through a
  // pump, as with other results.
  EXPECT_FALSE(req->isDone());
  ASSERT_TRUE(PumpUntilDone(req));
  EXPECT_EQ(req->result(), WebResult::DataProcessingError);
  EXPECT_FALSE(req->error().empty());
  EXPECT_EQ(List(dir_.path()), (std::vector<std::string>{"blocker", "package", "source.bin"}));
}

// The shape of an audio-clip request: bytes, then work on the worker thread, then completion on
// the main thread.
TEST_F(NetLocal, WorkerStepRunsOffTheMainThreadAndCompletesDuringAPump) {
  WriteFile(dir_ / "Song.mp3", "ID3 fake audio");
  std::thread::id mainThread = std::this_thread::get_id();
  // A default-constructed id equals that of no running thread, so being different from mainThread
  // does not prove that the step ran. The decoded value checked below does.
  std::thread::id workerThread;
  std::thread::id callbackThread;
  WebRequestOptions o;
  // The step gets the body as a changeable vector and returns its product in the outcome. An
  // outcome with no error text counts as success.
  o.worker = [&workerThread](std::vector<std::uint8_t>& body) {
    workerThread = std::this_thread::get_id();
    WorkerOutcome out;
    out.value = std::string(body.begin(), body.end()) + " decoded";
    body.clear();  // the job may keep the bytes for itself
    return out;
  };
  auto req = WebRequest::Get(FileUrl(dir_ / "Song.mp3"), std::move(o));
  bool doneInCallback = false;
  // Registered before the first pump. PumpUntilDone stops as soon as the request is done, so the
  // checks below also show that the callback ran within the pump that completed it.
  req->Then([&](WebRequest& r) {
    callbackThread = std::this_thread::get_id();
    doneInCallback = r.isDone();
  });
  ASSERT_TRUE(PumpUntilDone(req));
  ASSERT_EQ(req->result(), WebResult::Success) << req->error();
  ASSERT_NE(req->valueAs<std::string>(), nullptr);
  EXPECT_EQ(*req->valueAs<std::string>(), "ID3 fake audio decoded");
  // Asking for a type other than the stored one gives null instead of a converted value.
  EXPECT_EQ(req->valueAs<int>(), nullptr);
  // Empty because the worker step cleared the vector it was given: the request's bytes are
  // whatever the step leaves behind.
  EXPECT_TRUE(req->bytes().empty());
  EXPECT_NE(workerThread, mainThread);
  EXPECT_EQ(callbackThread, mainThread);
  EXPECT_TRUE(doneInCallback);
}

TEST_F(NetLocal, WorkerFailuresAndSkippedWorkers) {
  WriteFile(dir_ / "Song.mp3", "RIFF not audio");
  int runs = 0;
  auto refuse = [&runs](std::vector<std::uint8_t>&) {
    ++runs;
    // The first field is the error text and the second the value. A text that is not empty turns a
    // successful read into a DataProcessingError, and the request then has no value.
    return WorkerOutcome{"not MPEG audio", {}};
  };
  auto thrower = [&runs](std::vector<std::uint8_t>&) -> WorkerOutcome {
    ++runs;
    // An exception must not escape from the worker thread, where it would end the process. The
    // request catches it and puts "Worker step failed: " before its message.
    throw std::runtime_error("decoder exploded");
  };

  WebRequestOptions a, b, c;
  a.worker = refuse;
  b.worker = thrower;
  c.worker = refuse;
  auto refused = WebRequest::Get(FileUrl(dir_ / "Song.mp3"), a);
  auto thrown = WebRequest::Get(FileUrl(dir_ / "Song.mp3"), b);
  // This read fails before there is a body, so the worker step is skipped and the error stays a
  // ConnectionError. That is why the run count ends at 2 for three requests.
  auto missing = WebRequest::Get(FileUrl(dir_ / "Absent.mp3"), c);
  ASSERT_TRUE(PumpUntilDone(refused));
  ASSERT_TRUE(PumpUntilDone(thrown));
  ASSERT_TRUE(PumpUntilDone(missing));
  EXPECT_EQ(refused->result(), WebResult::DataProcessingError);
  EXPECT_EQ(refused->error(), "not MPEG audio");
  EXPECT_FALSE(refused->value().has_value());
  EXPECT_EQ(thrown->result(), WebResult::DataProcessingError);
  EXPECT_EQ(thrown->error(), "Worker step failed: decoder exploded");
  EXPECT_EQ(missing->result(), WebResult::ConnectionError);
  EXPECT_EQ(runs, 2) << "no worker step after a failed read";
}

TEST_F(NetLocal, CallbacksNeverRunInsideTheCallThatRegistersThem) {
  WriteFile(dir_ / "a.txt", "a");
  auto req = WebRequest::Get(FileUrl(dir_ / "a.txt"));
  ASSERT_TRUE(PumpUntilDone(req));
  int calls = 0;
  // The request is already finished here, yet the callback still waits for the next pump. Callers
  // can thus rely on code after Then running before the callback does. The second pump shows that
  // it is delivered once.
  req->Then([&](WebRequest&) { ++calls; });
  EXPECT_EQ(calls, 0);
  WebRequest::PumpAll();
  EXPECT_EQ(calls, 1);
  WebRequest::PumpAll();
  EXPECT_EQ(calls, 1);
  // A finished request leaves the active set once its callbacks have been delivered, even though
  // req still refers to it.
  EXPECT_EQ(WebRequest::ActiveCount(), 0u);
}

TEST(NetLocalUrl, PathsOfLocalUrls) {
  EXPECT_EQ(engine::LocalUrlPath("file:///data/Song.mp3"), "/data/Song.mp3");
  EXPECT_EQ(engine::LocalUrlPath("file://localhost/data/Song.mp3"), "/data/Song.mp3");
  // Percent sequences are kept as they are, which matches FileUrl above: a file really named "My
  // Song%20.mp3" can be reached, while %20 does not stand for a space.
  EXPECT_EQ(engine::LocalUrlPath("file:///data/My Song%20.mp3"), "/data/My Song%20.mp3");
  // An empty string is the answer for a URL that has no local path.
  EXPECT_EQ(engine::LocalUrlPath("http://host/Song.mp3"), "");
  EXPECT_EQ(engine::LocalUrlPath(std::string("file:///a\0b", 11)), "");
  // The scheme is matched without regard to case, and https shares one kind with http.
  EXPECT_EQ(engine::ClassifyUrl("HTTPS://host/x"), engine::UrlKind::Http);
  EXPECT_EQ(engine::ClassifyUrl("jar:file:///app!/assets/x"), engine::UrlKind::PackagedAsset);
  EXPECT_EQ(engine::ClassifyUrl("data:text/plain,x"), engine::UrlKind::Unsupported);
}

}  // namespace

namespace {
TEST(StagedFileLeftovers, OnlyUnfinishedDownloadsAreRemoved) {
  nettest::ScratchDir dir;
  std::string base = dir.path().string();
  // The two names to be removed have a leading dot, the target name, six characters and ".part".
  // The others each miss something: "notes.part" has no dot in front and ".x.part" has no
  // six-character section.
  for (const char* name : {".Song.mp3.a1B2c3.part", ".Song.bin.zzzzzz.part", "Song.mp3", "Song.bin", "notes.part",
                           ".hidden", "prefs.json", ".x.part"})
    nettest::WriteFile(base + "/" + name, "x");
  EXPECT_EQ(engine::StagedFile::RemoveLeftovers(base), 2);
  EXPECT_EQ(nettest::List(dir.path()),
            (std::vector<std::string>{".hidden", ".x.part", "Song.bin", "Song.mp3", "notes.part", "prefs.json"}));
  // A folder that does not exist counts as nothing to remove, not as an error, so the sweep can
  // run before the folder has been created.
  EXPECT_EQ(engine::StagedFile::RemoveLeftovers(base + "/missing"), 0);
}

// A second game on the same data folder sweeps at start-up while the first one downloads: the
// file being written is locked by its writer and stays; only files nobody holds go.
TEST(StagedFileLeftovers, AFileStillBeingWrittenIsNotALeftover) {
  nettest::ScratchDir dir;
  const std::string base = dir.path().string();
  engine::StagedFile live;
  std::string err;
  ASSERT_TRUE(live.Open(base + "/Song.mp3", err)) << err;
  ASSERT_TRUE(live.Write("first half", 10, err)) << err;
  nettest::WriteFile(base + "/.Song.bin.Ab12Cd.part", "left by a process that died");
  EXPECT_EQ(engine::StagedFile::RemoveLeftovers(base), 1);
  // Until Commit the only trace of the download is its temporary file. The name Song.mp3 does not
  // exist yet, so a reader cannot find a half-written file under it.
  EXPECT_EQ(nettest::List(dir.path()), std::vector<std::string>{fs::path(live.tempPath()).filename().string()});
  // Writing goes on after the sweep, which shows that the open file was left intact and not just
  // still listed. Commit then moves the full 23 bytes to the final name.
  ASSERT_TRUE(live.Write(" and the rest", 13, err)) << err;
  ASSERT_TRUE(live.Commit(err)) << err;
  EXPECT_EQ(nettest::ReadFile(base + "/Song.mp3"), "first half and the rest");
  EXPECT_EQ(engine::StagedFile::RemoveLeftovers(base), 0);
}
}  // namespace
