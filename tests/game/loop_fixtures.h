#pragma once
// What the whole-game tests share: a song catalog folder of real MP3s (lame) and note files, a
// copy of the game's resources whose song table links to a server, and runs of the tiltrun
// binary with their output.
#include <string>
#include <vector>

namespace looptest {

struct CatalogSong {
  std::string name;
  double seconds = 0;
};

// Writes NAME.mp3 and NAME.bin for each song into `dir`: a tone and a note every 1.1 s.
void MakeCatalog(const std::string& dir, const std::vector<CatalogSong>& songs);

// Copies the game's resources into `dir` with a song table of these songs, indices from 1,
// linking to `baseUrl` + NAME.mp3.
void MakeResources(const std::string& dir, const std::string& baseUrl, const std::vector<CatalogSong>& songs);

struct ProgramRun {
  int exitCode = -1;
  std::string out;  // stdout
  std::string err;  // stderr
  std::vector<std::string> lines;
};
// Runs build/tiltrun with `args` (no shell), waits, and splits stdout into lines.
ProgramRun RunTiltrun(const std::vector<std::string>& args);

}  // namespace looptest

namespace looptest {
// Starts build/tiltrun with `args`, stdout to `outFile` (default /dev/null) and stderr to
// `errFile`; its pid, or -1.
int SpawnTiltrun(const std::vector<std::string>& args, const std::string& outFile = "/dev/null",
                 const std::string& errFile = "/dev/null");
}  // namespace looptest
