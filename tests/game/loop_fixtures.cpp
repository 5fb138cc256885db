/*
 * Prepares the files a whole-game test needs and starts the built tiltrun binary, either waiting
 * for its end or leaving it running. MakeCatalog and MakeResources take the same song list, so the
 * names in the table's links match the files a server hands out. Both launchers pass on the test's
 * own environment, so a variable set beforehand reaches the game.
 */
#include "tests/game/loop_fixtures.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/BuildPaths.h"
#include "tests/game/songs_fixtures.h"

namespace looptest {

void MakeCatalog(const std::string& dir, const std::vector<CatalogSong>& songs) {
  std::filesystem::create_directories(dir);
  for (const CatalogSong& s : songs) {
    std::vector<float> times;
    // A 3 s song gets one note, at 1.0, since 2.1 is past the 2 s limit; a song of 2 s or less
    // gets none.
    for (float t = 1.0f; t < s.seconds - 1.0f; t += 1.1f) times.push_back(t);
    songtest::WriteFile(dir + "/" + s.name + ".mp3", songtest::MakeMp3(s.seconds).bytes);
    songtest::WriteFile(dir + "/" + s.name + ".bin", songtest::MakeNotes(times));
  }
}

void MakeResources(const std::string& dir, const std::string& baseUrl, const std::vector<CatalogSong>& songs) {
  namespace fs = std::filesystem;
  fs::create_directories(dir);
  fs::copy(std::string(TILTRUN_SOURCE_DIR) + "/assets/Resources", dir,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  std::string table = "song number\tsong name\taudio link\nIndex\tName\tLink\n";
  // Nothing is put between baseUrl and the name, so baseUrl must end in a slash.
  for (size_t i = 0; i < songs.size(); ++i)
    table += std::to_string(i + 1) + "\t" + songs[i].name + "\t" + baseUrl + songs[i].name + ".mp3\n";
  // Written after the copy, which would otherwise put back a packaged table of this name.
  songtest::WriteFile(dir + "/refdata/song.txt", table);
}

ProgramRun RunTiltrun(const std::vector<std::string>& args) {
  ProgramRun r;
  // Files rather than pipes: a game that prints a lot cannot block on a full pipe while this
  // process sits in waitpid.
  char outName[] = "/tmp/tiltrun-run-out-XXXXXX";
  char errName[] = "/tmp/tiltrun-run-err-XXXXXX";
  int outFd = mkstemp(outName), errFd = mkstemp(errName);
  std::vector<std::string> all = {std::string(TILTRUN_BINARY_DIR) + "/tiltrun"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (const std::string& a : all) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    // A game killed by a signal has no exit status and gives -1, as does a failed spawn.
    if (waitpid(pid, &status, 0) == pid) r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  ::close(outFd);
  ::close(errFd);
  r.out = songtest::ReadFile(outName);
  r.err = songtest::ReadFile(errName);
  std::remove(outName);
  std::remove(errName);
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) r.lines.push_back(line);
  return r;
}

}  // namespace looptest

namespace looptest {
int SpawnTiltrun(const std::vector<std::string>& args, const std::string& outFile, const std::string& errFile) {
  std::vector<std::string> all = {std::string(TILTRUN_BINARY_DIR) + "/tiltrun"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (const std::string& a : all) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  // The pid is unspecified after a failed spawn, hence the reset. On success the caller has to
  // waitpid for the child.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}
}  // namespace looptest
