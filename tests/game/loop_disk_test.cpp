// The game on a data folder that runs out of room or turns read-only: a small tmpfs mounted for the
// test in a mount namespace of its own, so the mount goes with the test's shell whatever happens.
// A grade the game cannot store is never reported stored: the result says so, the game ends with
// status 1 and one error line, and the grade is stored once there is room again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "engine/core/BuildPaths.h"
#include "tests/game/loop_fixtures.h"
#include "tests/game/songs_fixtures.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/RunProgram.h"

namespace {
namespace fs = std::filesystem;

// Runs bash with `script` in a mount namespace of its own (as root there: a user namespace when
// this process is not root). The game it starts gets the sanitizer preload of this test, if any;
// bash and the system tools do not.
int RunIsolated(const std::string& script) {
  const char* preload = std::getenv("LD_PRELOAD");
  setenv("GAME_PRELOAD", preload ? preload : "", 1);
  std::vector<std::string> argv = {"env", "-u", "LD_PRELOAD", "unshare", "-m"};
  if (getuid() != 0) argv.push_back("-r");
  argv.insert(argv.end(), {"bash", "-c", script});
  return testsupport::RunProgram(argv);
}

bool CanMount() {
  return RunIsolated("d=$(mktemp -d) && mount -t tmpfs -o size=64k tmpfs \"$d\" && umount \"$d\" && rmdir \"$d\"") == 0;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class DiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!CanMount()) GTEST_SKIP() << "cannot mount a tmpfs in a mount namespace here (unshare -m)";
    dir = testsupport::MakeTempDir("disk");
    server.Put("Song.mp3", songtest::MakeMp3(12.0, 22050, 1).bytes);
    std::vector<float> times;
    for (float t = 1.0f; t < 11.0f; t += 1.1f) times.push_back(t);
    server.Put("Song.bin", songtest::MakeNotes(times));
    looptest::MakeResources(dir + "/res", server.Base("files") + "/", {{"Song", 12}});
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir.empty() && !std::getenv("KEEP")) fs::remove_all(dir, ec);
  }
  // Runs `steps` after mounting a 3 MiB tmpfs on $D, with the game as `game ARGS...`, `play` for
  // a run of song 1 with the bot, `stars` for the song's stored stars, `fill` to fill the disk
  // and `unrecord` to set the song's record back to nothing; the outputs of each step are written
  // under $OUT.
  int Script(const std::string& steps) {
    fs::create_directories(dir + "/out");
    const std::string script = "set -u\nD=" + dir + "/mnt; OUT=" + dir + "/out; mkdir -p \"$D\"\n" +
                               "mount -t tmpfs -o size=3m tmpfs \"$D\" || exit 90\n" +
                               "game() { LD_PRELOAD=\"$GAME_PRELOAD\" " + TILTRUN_BINARY_DIR +
                               "/tiltrun \"$@\" --data-dir \"$D\" --resources " + dir +
                               "/res --headless; }\n"
                               "play() { game play --song 1 \"$@\" >\"$OUT/$STEP.out\" 2>\"$OUT/$STEP.err\"; "
                               "echo $? >\"$OUT/$STEP.code\"; }\n"
                               "stars() { " +
                               TILTRUN_SQLITE3_TOOL +
                               " \"$D/song_db1.db\" "
                               "'select star from Song where id = 1' >\"$OUT/$STEP.stars\"; }\n"
                               "fill() { dd if=/dev/zero of=\"$D/filler\" bs=4096 2>/dev/null; sync; }\n"
                               "unrecord() { " +
                               TILTRUN_SQLITE3_TOOL +
                               " \"$D/song_db1.db\" "
                               "'update Song set star = 0, score = 0'; }\n" +
                               steps;
    return RunIsolated(script);
  }
  std::string Out(const std::string& step, const std::string& what) {
    return songtest::ReadFile(dir + "/out/" + step + "." + what);
  }
  int Code(const std::string& step) { return std::atoi(Out(step, "code").c_str()); }

  songtest::SongServer server;
  std::string dir;
};

TEST_F(DiskTest, AGradeThatCannotBeStoredIsNeverReportedStoredAndIsStoredWhenThereIsRoom) {
  ASSERT_EQ(Script(
                // With room: the song is fetched and unlocked.
                "STEP=prep; play --autoplay=pass; stars\n"
                // Full: the bot passes the song, three stars that cannot be stored.
                "STEP=full; unrecord; fill; play --autoplay=pass; stars\n"
                // Room again: the next run stores them.
                "STEP=room; rm \"$D/filler\"; play --autoplay=pass; stars; "
                "cat \"$D\"/analytics.jsonl* >\"$OUT/analytics\"\n"
                // Read-only: the grade set back to none cannot be raised again.
                "STEP=ro; unrecord; mount -o remount,ro \"$D\"; play --autoplay=pass; mount -o remount,rw \"$D\"; "
                "stars\n"),
            0);
  EXPECT_EQ(Code("prep"), 0) << Out("prep", "err");
  EXPECT_EQ(Out("prep", "stars"), "3\n");
  for (const char* step : {"full", "ro"}) {
    SCOPED_TRACE(step);
    const std::string out = Out(step, "out"), err = Out(step, "err");
    EXPECT_EQ(Code(step), 1) << err;
    EXPECT_NE(out.find("\"stars\":3"), std::string::npos) << out;
    EXPECT_NE(out.find("\"stored\":false"), std::string::npos) << out;
    EXPECT_EQ(Out(step, "stars"), "0\n") << "nothing reported stored that is not";
    // One line when it fails, one at the end that says what is lost; the preferences once too.
    EXPECT_EQ(Count(err, "could not be stored"), 1) << err;
    EXPECT_EQ(Count(err, "tiltrun: the grade of song 1 (3 stars"), 1) << err;
    EXPECT_LE(Count(err, "preferences not saved"), 1) << err;
  }
  EXPECT_EQ(Code("room"), 0) << Out("room", "err");
  EXPECT_NE(Out("room", "out").find("\"stored\":true"), std::string::npos) << Out("room", "out");
  EXPECT_EQ(Out("room", "stars"), "3\n");
  // The records written through it all, full disk included, are whole lines, one object each.
  std::istringstream lines(songtest::ReadFile(dir + "/out/analytics"));
  int n = 0;
  for (std::string line; std::getline(lines, line); ++n) {
    EXPECT_TRUE(nlohmann::json::accept(line)) << "line " << n << ": " << line;
  }
  EXPECT_GT(n, 10);
}

// A session on a full disk: the run line says its grade is not stored; once there is room before
// the session ends, the grade is stored and the session ends well.
TEST_F(DiskTest, ASessionStoresAWaitingGradeOnceThereIsRoom) {
  ASSERT_EQ(Script("STEP=prep; play --autoplay=pass; unrecord\n"
                   "STEP=full; fill; game --autoplay=session --runs 1 >\"$OUT/full.out\" 2>\"$OUT/full.err\"; "
                   "echo $? >\"$OUT/full.code\"; stars\n"
                   // The session's second run: room comes back once its first result is out.
                   "STEP=back; game --autoplay=session --runs 2 >\"$OUT/back.out\" 2>\"$OUT/back.err\" & pid=$!\n"
                   "for i in $(seq 600); do grep -q '\"run\":1' \"$OUT/back.out\" && break; sleep 0.05; done\n"
                   "rm \"$D/filler\"; wait $pid; echo $? >\"$OUT/back.code\"; stars\n"),
            0);
  EXPECT_EQ(Code("full"), 1) << Out("full", "err");
  EXPECT_NE(Out("full", "out").find("\"stored\":false"), std::string::npos) << Out("full", "out");
  EXPECT_EQ(Out("full", "stars"), "0\n");
  EXPECT_NE(Out("back", "out").find("\"run\":1"), std::string::npos) << Out("back", "out");
  EXPECT_EQ(Code("back"), 0) << Out("back", "err");
  EXPECT_NE(Out("back", "stars"), "0\n") << "the waiting grade is stored";
  EXPECT_EQ(Count(Out("back", "err"), "tiltrun: the grade of song"), 0) << Out("back", "err");
}

}  // namespace
