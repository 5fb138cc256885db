#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <limits>
#include <thread>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/host/HeadlessHost.h"
#include "engine/input/Input.h"
#include "engine/io/FileUtil.h"
#include "engine/io/Prefs.h"
#include "engine/render/Screen.h"
#include "tests/support/EngineFixture.h"

using namespace engine;

namespace {

class IoTest : public testsupport::EngineTest {};

// No Save is called before Reload, so the frame is what puts the values on disk. Where a default
// is passed it differs from the stored value (1 against 0, 1.0 against 1.75), so a lost key cannot
// pass for a kept one.
TEST_F(IoTest, PreferencesSurviveARestartOnTheSameDataFolder) {
  Prefs::SetInt("MUSIC", 0);
  Prefs::SetFloat("SensitiveKey", 1.75f);
  Prefs::SetString("name", "caf\xC3\xA9");
  // The lowest 32-bit int is built by subtraction because 2147483648 does not fit an int, so
  // negating it would not give an int expression.
  Prefs::SetInt("big", -2147483647 - 1);
  HeadlessHost host;
  host.RunFrames(1);  // written at the end of the frame
  Prefs::Reload();    // as a new process would start
  EXPECT_EQ(Prefs::GetInt("MUSIC", 1), 0);
  EXPECT_EQ(Prefs::GetFloat("SensitiveKey", 1.0f), 1.75f);
  EXPECT_EQ(Prefs::GetString("name"), "caf\xC3\xA9");
  EXPECT_EQ(Prefs::GetInt("big"), -2147483647 - 1);
  EXPECT_TRUE(Prefs::HasKey("MUSIC"));
  // A key read as another type gives the default.
  EXPECT_EQ(Prefs::GetInt("SensitiveKey", 9), 9);
  Prefs::DeleteAll();
  // Saved and reloaded after the deletion, so the check sees what the disk holds and not just the
  // emptied memory.
  Prefs::Save();
  Prefs::Reload();
  EXPECT_FALSE(Prefs::HasKey("MUSIC"));
}

TEST_F(IoTest, ADamagedPreferencesFileIsMovedAsideNotLost) {
  // The text stops in the middle of an entry, so it cannot be parsed. No Reload is needed: the
  // first read below loads the planted file.
  testsupport::WriteText(dataDir + "/prefs.json", "{\"MUSIC\": {\"t\": \"int\", \"v\": ");
  LogCapture logs;
  EXPECT_EQ(Prefs::GetInt("MUSIC", 1), 1);
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "damaged"));
  int aside = 0;
  // rfind with position 0 can match only at the start, so this counts names beginning with the
  // prefix, whatever suffix follows.
  for (auto& e : std::filesystem::directory_iterator(dataDir))
    aside += e.path().filename().string().rfind("prefs.json.corrupt-", 0) == 0;
  EXPECT_EQ(aside, 1);
  Prefs::SetInt("MUSIC", 0);
  EXPECT_TRUE(Prefs::Save());
  Prefs::Reload();
  EXPECT_EQ(Prefs::GetInt("MUSIC", 1), 0);
}

// One bad entry costs that entry, not the player's other settings; numbers beyond their type are
// clamped to it. Each with a warning naming the key.
TEST_F(IoTest, ABadEntryIsDroppedAloneAndOutOfRangeNumbersAreClamped) {
  testsupport::WriteText(dataDir + "/prefs.json", R"({
    "MUSIC": {"t": "int", "v": 0},
    "SensitiveKey": {"t": "float", "v": 1.5},
    "LASTSONG": {"t": "int", "v": "seven"},
    "VIBRATE": {"t": "bool", "v": 1},
    "SOUND": 3,
    "name": {"t": "string", "v": "kept"},
    "vtr_open_session": {"t": "int", "v": 9000000000},
    "low": {"t": "int", "v": -9000000000},
    "huge": {"t": "float", "v": 1e300},
    "beyond": {"t": "float", "v": -1e999},
    "endless": {"t": "int", "v": 1e999},
    "half": {"t": "int", "v": 2.5}
  })");
  LogCapture logs;
  EXPECT_EQ(Prefs::GetInt("MUSIC", 1), 0);
  EXPECT_EQ(Prefs::GetFloat("SensitiveKey", 1.0f), 1.5f);
  EXPECT_EQ(Prefs::GetString("name"), "kept");
  EXPECT_EQ(Prefs::GetInt("vtr_open_session"), 2147483647);
  EXPECT_EQ(Prefs::GetInt("low"), -2147483647 - 1);
  EXPECT_EQ(Prefs::GetFloat("huge"), std::numeric_limits<float>::max());
  EXPECT_EQ(Prefs::GetFloat("beyond"), -std::numeric_limits<float>::max());
  for (const char* dropped : {"LASTSONG", "VIBRATE", "SOUND", "half", "endless"}) {
    SCOPED_TRACE(dropped);
    EXPECT_FALSE(Prefs::HasKey(dropped));
    EXPECT_TRUE(logs.Contains(LogLevel::Warning, std::string("dropped \"") + dropped + "\""));
  }
  for (const char* clamped : {"vtr_open_session", "low", "huge", "beyond"})
    EXPECT_TRUE(logs.Contains(LogLevel::Warning, std::string("\"") + clamped + "\" holds")) << clamped;
  EXPECT_FALSE(logs.Contains(LogLevel::Error, ""));
  EXPECT_FALSE(logs.Contains(LogLevel::Warning, "\"MUSIC\""));
  for (auto& e : std::filesystem::directory_iterator(dataDir))
    EXPECT_EQ(e.path().filename().string().find("corrupt"), std::string::npos);
}

// Another game on the same folder saved in between: its changes stay, this game's own go on top,
// and a counter counts both games' increments.
TEST_F(IoTest, ASaveMergesThisGamesChangesIntoWhatOtherGamesSaved) {
  Prefs::SetInt("MUSIC", 1);
  Prefs::SetInt("vtr_open_session", 4);
  ASSERT_TRUE(Prefs::Save());
  EXPECT_EQ(Prefs::AddInt("vtr_open_session", 1), 5);
  Prefs::SetInt("SOUND", 0);
  Prefs::DeleteKey("MUSIC");
  // The other game: its own launch counted, a setting of its own, the music switched.
  testsupport::WriteText(dataDir + "/prefs.json", R"({"vtr_open_session": {"t": "int", "v": 5},
    "LASTSONG": {"t": "int", "v": 7}, "MUSIC": {"t": "int", "v": 0}})");
  ASSERT_TRUE(Prefs::Save());
  EXPECT_EQ(Prefs::GetInt("LASTSONG"), 7) << "the other game's changes are read back";
  Prefs::Reload();
  EXPECT_EQ(Prefs::GetInt("vtr_open_session"), 6);
  EXPECT_EQ(Prefs::GetInt("LASTSONG"), 7);
  EXPECT_EQ(Prefs::GetInt("SOUND", 1), 0);
  EXPECT_FALSE(Prefs::HasKey("MUSIC")) << "this game's delete wins over the older value";
  // The counter stops at the largest int instead of turning negative.
  Prefs::SetInt("n", 2147483646);
  EXPECT_EQ(Prefs::AddInt("n", 1), 2147483647);
  EXPECT_EQ(Prefs::AddInt("n", 1), 2147483647);
  Prefs::DeleteAll();
  testsupport::WriteText(dataDir + "/prefs.json", R"({"other": {"t": "int", "v": 1}})");
  ASSERT_TRUE(Prefs::Save());
  Prefs::Reload();
  EXPECT_FALSE(Prefs::HasKey("other")) << "a delete of everything deletes what was there";
}

// A folder that cannot be written: one error line, not one a frame; retried after a delay that
// grows; the changes are written once the folder can be written again.
TEST_F(IoTest, AFailedSaveIsLoggedOnceAndRetriedUntilItWorks) {
  const std::string blocked = dataDir + "/blocked";
  testsupport::WriteText(blocked, "a file where the folder should be");
  Application::SetPersistentDataPath(blocked + "/data");
  Prefs::Reload();
  Prefs::SetRetryDelays(0.05, 0.2);
  LogCapture logs;
  Prefs::SetInt("MUSIC", 0);
  HeadlessHost host;
  for (int i = 0; i < 50; ++i) {
    host.RunFrames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(logs.Count("preferences not saved"), 1);
  EXPECT_TRUE(Prefs::saveFailing());
  std::filesystem::remove(blocked);
  std::filesystem::create_directories(blocked + "/data");
  for (int i = 0; i < 50 && Prefs::saveFailing(); ++i) {
    host.RunFrames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(Prefs::saveFailing());
  EXPECT_TRUE(logs.Contains("preferences saved again"));
  Prefs::Reload();
  EXPECT_EQ(Prefs::GetInt("MUSIC", 1), 0);
  Prefs::SetRetryDelays(0.5, 30);
}

// A log of lines gets whole lines only: a write the file system cuts short (here the file size
// limit, as a full disk would) is taken back, a line torn by a crash is closed before the next,
// and a file at its size moves aside so the newest lines are kept.
TEST_F(IoTest, AppendedLinesAreWholeAndTheNewestAreKept) {
  const std::string path = dataDir + "/events.jsonl";
  testsupport::WriteText(path, "{\"n\": 0}\n{\"n\": 1, \"torn");
  ASSERT_TRUE(AppendLine(path, "{\"n\": 2}\n", 1 << 20));
  std::string text;
  ASSERT_TRUE(ReadFile(path, &text));
  EXPECT_EQ(text, "{\"n\": 0}\n{\"n\": 1, \"torn\n{\"n\": 2}\n");

  // The limit lets 10 more bytes through: the line of 40 is not half written.
  struct rlimit saved {};
  getrlimit(RLIMIT_FSIZE, &saved);
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit tight = saved;
  tight.rlim_cur = text.size() + 10;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  std::string error;
  const bool written = AppendLine(path, "{\"n\": 3, \"pad\": \"xxxxxxxxxxxxxxxxxx\"}\n", 1 << 20, &error);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(written);
  EXPECT_FALSE(error.empty());
  std::string after;
  ASSERT_TRUE(ReadFile(path, &after));
  EXPECT_EQ(after, text) << "nothing of the line that did not fit";

  // Kept to 100 bytes: older lines move to ".1", the newest stay.
  for (int i = 10; i < 30; ++i) ASSERT_TRUE(AppendLine(path, "{\"n\": " + std::to_string(i) + "}\n", 100));
  std::string now, older;
  ASSERT_TRUE(ReadFile(path, &now));
  ASSERT_TRUE(ReadFile(path + ".1", &older));
  EXPECT_LE(now.size(), 100u);
  EXPECT_LE(older.size(), 100u);
  EXPECT_TRUE(now.ends_with("{\"n\": 29}\n")) << now;
  EXPECT_TRUE(older.ends_with("\n"));
  EXPECT_EQ(std::count(now.begin(), now.end(), '\n') + std::count(older.begin(), older.end(), '\n'),
            static_cast<long>((now.size() + older.size()) / 10))
      << "whole lines of 10 bytes only";
}

TEST_F(IoTest, AtomicWriteLeavesNoTemporaryFiles) {
  std::string path = dataDir + "/sub/file.txt";
  ASSERT_TRUE(WriteFileAtomic(path, "one"));
  // This write replaces an existing file; the count of one below shows that neither write left a
  // helper file beside it.
  ASSERT_TRUE(WriteFileAtomic(path, "two"));
  std::string text;
  ASSERT_TRUE(ReadFile(path, &text));
  EXPECT_EQ(text, "two");
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dataDir + "/sub")) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
  std::string err;
  // /proc is a kernel file system where ordinary folders cannot be made, so the write fails even
  // for root.
  EXPECT_FALSE(WriteFileAtomic("/proc/definitely/not/here", "x", &err));
  EXPECT_FALSE(err.empty());
}

// Read whole or mapped, a file gives back its bytes exactly: empty, around the size read at a
// time, and a file of the system's that says it is empty and is not.
TEST_F(IoTest, ReadAndMappedFilesGiveEveryByteOfTheFile) {
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{65535}, std::size_t{65536}, std::size_t{65537},
                           std::size_t{300001}}) {
    SCOPED_TRACE(size);
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 131 + i / 977);
    const std::string path = dataDir + "/bytes" + std::to_string(size);
    ASSERT_TRUE(WriteFileAtomic(path, bytes));
    std::string read;
    ASSERT_TRUE(ReadFile(path, &read));
    EXPECT_TRUE(read == bytes);
    auto mapped = MappedFile::Open(path);
    ASSERT_TRUE(mapped);
    ASSERT_EQ(mapped->size(), size);
    EXPECT_TRUE(std::string(reinterpret_cast<const char*>(mapped->data()), size) == bytes);
  }
  std::string status;
  ASSERT_TRUE(ReadFile("/proc/self/status", &status));
  EXPECT_NE(status.find("VmRSS:"), std::string::npos);
  auto mappedStatus = MappedFile::Open("/proc/self/status");
  ASSERT_TRUE(mappedStatus);
  EXPECT_NE(std::string(reinterpret_cast<const char*>(mappedStatus->data()), mappedStatus->size()).find("VmRSS:"),
            std::string::npos);
  std::string err;
  EXPECT_FALSE(MappedFile::Open(dataDir + "/none", &err));
  EXPECT_NE(err.find("cannot open"), std::string::npos) << err;
}

// Never the folder the game happened to be started in: a relative or missing variable falls
// through to the next, and with none the game has no data folder rather than a stray one.
TEST(DataFolder, TheDefaultIsAnAbsoluteFolderOrNone) {
  struct Case {
    const char *xdg, *home, *account, *folder;
  };
  for (const Case& c :
       {Case{"/x", "/h", "/a", "/x/tiltrun"}, Case{"", "/h", "/a", "/h/.local/share/tiltrun"},
        Case{"rel", "/h", "/a", "/h/.local/share/tiltrun"}, Case{nullptr, nullptr, "/a", "/a/.local/share/tiltrun"},
        Case{nullptr, "", "rel", ""}, Case{nullptr, nullptr, nullptr, ""}}) {
    SCOPED_TRACE(std::string(c.xdg ? c.xdg : "-") + " " + (c.home ? c.home : "-") + " " +
                 (c.account ? c.account : "-"));
    EXPECT_EQ(Application::DefaultPersistentDataPath(c.xdg, c.home, c.account), c.folder);
  }
}

TEST_F(IoTest, PackagedAssetUrlsMapIntoThePackagedFolderOnly) {
  Application::SetPackagedAssetsPath("/pkg");
  // Android's URL form for files inside the package: archive path, "!/assets/", then the file's
  // own path, which is what gets carried over to /pkg.
  std::string base = "jar:file://" + Application::dataPath() + "!/assets/";
  EXPECT_EQ(PackagedAssetFile(base + "song_db1.db"), "/pkg/song_db1.db");
  EXPECT_EQ(PackagedAssetFile(base + "../etc/passwd"), "");
  EXPECT_EQ(PackagedAssetFile("file:///etc/passwd"), "");
}

class InputTest : public testsupport::EngineTest {};

TEST_F(InputTest, PointerPhasesAndDeltasFrameByFrame) {
  HeadlessHost host;
  host.pointer().Press({100, 200});
  host.RunFrames(1);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButton(0));
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  host.RunFrames(1);
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
  host.pointer().MoveTo({130, 190});
  host.RunFrames(1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  // Measured from the position of the frame before: 130 - 100 = 30 and 190 - 200 = -10.
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vec2(30, -10));
  EXPECT_EQ(Input::mousePosition(), Vec3(130, 190, 0));
  host.pointer().Release();
  host.RunFrames(1);
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_FALSE(Input::GetMouseButton(0));
  // A lifted finger is still listed in the frame of its release, so that Ended can be seen; the
  // count drops to 0 one frame later.
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  host.RunFrames(1);
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_FALSE(Input::GetMouseButtonUp(0));
}

TEST_F(InputTest, AClickInsideOneFrameIsSeenAndOnlyTheFirstFingerWithMultiTouchOff) {
  HeadlessHost host;
  host.pointer().Press({1, 1});
  host.pointer().Release();
  host.RunFrames(1);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  // Lets the click die away, so its touch is not counted with the ones fed next.
  host.RunFrames(2);
  Input::SetMultiTouchEnabled(false);
  Input::FeedTouch(0, TouchPhase::Began, {5, 5});
  Input::FeedTouch(1, TouchPhase::Began, {50, 50});
  host.RunFrames(1);
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
}

// A phone feeds only touches, a desktop only the mouse: the primary pointer reads either.
TEST_F(InputTest, ThePrimaryPointerIsTheMouseOrTheFirstTouchInReferencePixels) {
  HeadlessHost host;
  Input::FeedTouch(0, TouchPhase::Began, {100, 200});
  host.RunFrames(1);
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetPointerDown());
  EXPECT_TRUE(Input::GetPointer());
  EXPECT_EQ(Input::pointerPosition(), Vec3(100, 200, 0));
  Input::FeedTouch(0, TouchPhase::Moved, {160, 200});
  host.RunFrames(1);
  EXPECT_FALSE(Input::GetPointerDown());
  EXPECT_TRUE(Input::GetPointer());
  EXPECT_FALSE(Input::GetPointerUp());
  // 540 wide: a screen pixel is two reference pixels; 1080 wide: one.
  EXPECT_EQ(Input::pointerReferencePosition(), Vec3(320, 400, 0));
  // The new width counts at once, with no frame run. The factor is 1080 divided by the screen
  // width: x was 160 * 2 = 320 and is now 160 * 1 = 160.
  Screen::SetSize(1080, 1920);
  EXPECT_EQ(Input::pointerReferencePosition(), Vec3(160, 200, 0));
  Input::FeedTouch(0, TouchPhase::Ended, {160, 200});
  host.RunFrames(1);
  EXPECT_TRUE(Input::GetPointerUp());
  EXPECT_FALSE(Input::GetPointer());
  // Steps past the release edge, so the mouse part starts from an idle pointer.
  host.RunFrames(1);
  EXPECT_FALSE(Input::GetPointerUp());
  // The mouse alone.
  Input::FeedMouseMove({10, 20});
  Input::FeedMouseButton(0, true);
  host.RunFrames(1);
  EXPECT_TRUE(Input::GetPointerDown());
  EXPECT_EQ(Input::pointerPosition(), Vec3(10, 20, 0));
  Input::FeedMouseButton(0, false);
  host.RunFrames(1);
  EXPECT_TRUE(Input::GetPointerUp());
  EXPECT_FALSE(Input::GetPointer());
}

}  // namespace
