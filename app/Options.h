#pragma once
// The command line of tiltrun.
#include <functional>
#include <string>

struct Options {
  bool headless = false;
  bool showTiming = false;  // --show-timing: the music's position and the timeline's in a corner
  bool verbose = false;     // --verbose: every log line on the console, not only warnings and errors
  long frames = -1;         // -1: until the window closes (window) or 600 (headless)
  bool seeded = false;
  unsigned long long seed = 0;
  std::string screenshot;
  std::string autoplay;  // empty: nobody plays; "pass", "crash-once", "crash-twice"; "session" (no sub-command)
  bool autoplaySet = false;
  std::string mp3, mid;                       // play
  long song = -1;                             // play: an Index of the song table
  std::string lang;                           // --lang en|zh: the language of the windows, kept for later starts
  bool offscreen = false;                     // session: a window even without a display, frames of fixed length
  int runs = 3;                               // session: runs to play
  std::string revive = "accept";              // session: how revive offers are met: accept, decline, mixed
  int windowWidth = 540, windowHeight = 960;  // --window WxH: the window's size (and a screenshot's)
};

// Parses argv[first..]; false (after printing why) on a bad command line.
bool ParseOptions(int argc, char** argv, int first, Options* out, bool allowSongFiles);
void PrintUsage();
// True when a window can be shown here (an X or Wayland display is set).
bool HaveDisplay();
// Sets up the folders and loads the first scene.
bool BootGame(const Options& opt);
// Ends what BootGame began, as the end of a phone's game process does: the scenes and their
// objects, the routines and the cached resources are dropped, so every song clip is let go and
// its decoding thread joined before the process ends.
void ShutdownGame();
// Stores what the game keeps one last time before it ends: the preferences and any grade still
// waiting. False, with one error line for each thing that is not stored (and for a song database
// that never opened for writing), when the game must end with a failure status.
bool StoreBeforeExit();
// Calls ShutdownGame when it goes: made right after BootGame succeeds, it covers every way out of a
// command, after the command's own objects are gone.
struct GameShutdown {
  GameShutdown() = default;
  GameShutdown(const GameShutdown&) = delete;
  GameShutdown& operator=(const GameShutdown&) = delete;
  ~GameShutdown() { ShutdownGame(); }
};
// Runs frames in a window or headless, as the options say; returns the exit code.
// `beforeFrame` runs before every frame in either host.
// Headless, frames run as fast as they can, except while `waiting` says the game waits for
// something outside its clock (a download, a clip opening): those frames are paced at the frame
// rate in wall-clock time, sleeping between them, and count against the frame limit only when
// --frames was given. The wait itself is bounded by whatever it waits for (the web limits).
int RunFrames(const Options& opt, long defaultHeadlessFrames, const std::function<void()>& beforeFrame,
              const std::function<bool()>& done, const std::function<bool()>& waiting = nullptr);
