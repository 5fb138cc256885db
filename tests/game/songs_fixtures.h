#pragma once
// What the song tests share: a real HTTP server on 127.0.0.1 serving song files (and failing on
// purpose under other prefixes), MP3s made by lame, note files written with MidiWriter, and a
// frame pump that gives the server wall time between headless frames.
#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/host/HeadlessHost.h"

namespace songtest {

// Routes, for a file NAME put on the server:
//   /files/NAME   the bytes                     /404/NAME, /500/NAME   that status, a short body
//   /cut/NAME     declares the whole size, sends half, closes the connection
//   /stall/NAME   declares the whole size, sends half, then stays silent until the server stops
//   /slow/NAME    the bytes in 20 pieces, 0.15 s apart (3 s for any file), as a slow line sends them
class SongServer {
 public:
  SongServer();
  ~SongServer();
  SongServer(const SongServer&) = delete;
  SongServer& operator=(const SongServer&) = delete;

  void Put(const std::string& name, std::string bytes);
  std::string Url(const std::string& route, const std::string& name) const;
  // "http://127.0.0.1:PORT/ROUTE": a catalog URL whose links name files by their own names.
  std::string Base(const std::string& route) const;
  // Requests seen for a path ("/files/NAME").
  int Hits(const std::string& path) const;

 private:
  const std::string* Find(const std::string& name) const;
  void Hold();
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> released_{false};
  mutable std::mutex mutex_;
  std::map<std::string, std::string> files_;
  std::map<std::string, int> hits_;
};

struct Mp3 {
  std::string bytes;
  int rate = 0;
  int channels = 0;
  std::int64_t frames = 0;  // what lame was given
};
// A tone of `seconds`, encoded by lame (made once per set of arguments).
const Mp3& MakeMp3(double seconds, int rate = 44100, int channels = 2);
// A drum beat at 120 bpm, long enough and sharp enough to have its notes found.
const Mp3& MakeBeatMp3(double seconds);

// A note file whose chart track marks the Easy notes at `times` (seconds, 120 bpm).
std::string MakeNotes(const std::vector<float>& times);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
// Names in a folder, sorted.
std::vector<std::string> List(const std::string& dir);

// Runs headless frames, 1 ms of wall time apart, until `done` or `wallSeconds` have passed.
bool RunUntil(engine::HeadlessHost& host, const std::function<bool()>& done, double wallSeconds = 20.0);

}  // namespace songtest
