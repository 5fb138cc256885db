/*
 * Serves stored files over local HTTP, whole or broken on purpose, and builds the songs, note
 * files and frame loop used against it. Put fills the file map on the caller's thread while server
 * threads read it through Find, so one mutex guards that map and the hit counts. An atomic flag
 * lets waiting responses end when the server is destroyed. Songs are synthesised as WAV bytes,
 * encoded by lame in a temporary folder, read back and kept in static maps, so repeated arguments
 * cost no second encode.
 */
#include "tests/game/songs_fixtures.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <tuple>

#include "game/notes/MidiWriter.h"
#include "tests/support/RunProgram.h"

extern char** environ;

namespace songtest {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// ---- server -------------------------------------------------------------------------------------

SongServer::SongServer() {
  auto serve = [this](const httplib::Request& req, httplib::Response& res, const std::string& route) {
    {
      // The lock ends with this block because Find takes the same non-recursive mutex; holding it
      // longer would deadlock. Requests answered with an error are counted too.
      std::lock_guard<std::mutex> lock(mutex_);
      ++hits_[req.path];
    }
    const std::string name = req.matches[1];
    const std::string* file = Find(name);
    if (route == "404" || route == "500" || !file) {
      res.status = route == "500" ? 500 : 404;
      res.set_content(route == "500" ? "server broke" : "no such file", "text/plain");
      return;
    }
    if (route == "files") {
      res.set_content(*file, "application/octet-stream");
      return;
    }
    if (route == "slow") {
      res.set_content_provider(file->size(), "application/octet-stream",
                               [this, file](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 // httplib calls this again with a growing offset until the
                                 // declared size is sent. The + 1 keeps a piece from being zero
                                 // for files under 20 bytes: 1000 bytes go as 19 pieces of 51 and
                                 // a last one of 31.
                                 const std::size_t piece = file->size() / 20 + 1;
                                 std::this_thread::sleep_for(150ms);
                                 if (released_) return false;
                                 sink.write(file->data() + offset, std::min(piece, file->size() - offset));
                                 return true;
                               });
      return;
    }
    const bool stall = route == "stall";
    res.set_content_provider(file->size(), "application/octet-stream",
                             [this, file, stall](std::size_t, std::size_t, httplib::DataSink& sink) {
                               sink.write(file->data(), file->size() / 2);
                               if (stall) Hold();
                               return false;  // closes the connection before the rest
                             });
  };
  for (const char* route : {"files", "404", "500", "cut", "stall", "slow"}) {
    std::string r = route;
    // The handler outlives this constructor, so it holds copies of the lambda and the route. The
    // pattern's one group is the file name, which therefore cannot contain a slash.
    server_.Get("/" + r + "/([^/]+)",
                [serve, r](const httplib::Request& req, httplib::Response& res) { serve(req, res, r); });
  }
  // One request per connection, so stopping never waits on an idle kept-alive connection.
  server_.set_keep_alive_max_count(1);
  // Binding comes before the thread starts, so the port is known to Url and Base by the time the
  // constructor returns.
  port_ = server_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  while (!server_.is_running()) std::this_thread::sleep_for(1ms);
}

SongServer::~SongServer() {
  // Must come before the join: a stalled response would otherwise keep its server thread in Hold
  // for up to 20 s.
  released_ = true;
  server_.stop();
  thread_.join();
}

void SongServer::Put(const std::string& name, std::string bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  files_[name] = std::move(bytes);
}

// The pointer stays usable after the lock is released because a std::map does not move its entries
// when others are added.
const std::string* SongServer::Find(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = files_.find(name);
  return it == files_.end() ? nullptr : &it->second;  // entries are never erased
}

std::string SongServer::Url(const std::string& route, const std::string& name) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + route + "/" + name;
}

std::string SongServer::Base(const std::string& route) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + route;
}

int SongServer::Hits(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = hits_.find(path);
  return it == hits_.end() ? 0 : it->second;
}

void SongServer::Hold() {
  auto until = std::chrono::steady_clock::now() + 20s;
  while (!released_ && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
}

// ---- content ------------------------------------------------------------------------------------

namespace {

struct Folder {
  std::string path;
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "tiltrun-songs-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~Folder() {
    // The error code overload keeps a failed removal from throwing out of a destructor.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

const std::string& TempDir() {
  // Created on first use and removed with its contents at normal program exit.
  static Folder folder;
  return folder.path;
}

int Run(const std::vector<std::string>& argv) { return testsupport::RunProgram(argv); }

// Appends the low `bytes` bytes of v, least significant first, as WAV headers and samples need:
// 0x0102 in two bytes becomes 02 01.
void Put(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

namespace {
// Encodes `wave` (seconds -> sample, full scale 32767) with lame into a file of the temp folder.
Mp3 Encode(double seconds, int rate, int channels, const std::function<double(double)>& wave, const std::string& name) {
  Mp3 mp3;
  mp3.rate = rate;
  mp3.channels = channels;
  mp3.frames = std::llround(seconds * rate);
  std::string wav;
  // Two bytes per sample: 1.5 s at 44100 Hz in stereo is 66150 frames and 264600 bytes. The RIFF
  // size adds the 36 header bytes that follow its own field.
  const auto data = static_cast<std::uint32_t>(mp3.frames * channels * 2);
  wav += "RIFF";
  Put(wav, 36 + data, 4);
  wav += "WAVEfmt ";
  Put(wav, 16, 4), Put(wav, 1, 2), Put(wav, static_cast<std::uint32_t>(channels), 2);
  Put(wav, static_cast<std::uint32_t>(rate), 4), Put(wav, static_cast<std::uint32_t>(rate * channels * 2), 4);
  Put(wav, static_cast<std::uint32_t>(channels * 2), 2), Put(wav, 16, 2);
  wav += "data";
  Put(wav, data, 4);
  for (std::int64_t i = 0; i < mp3.frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    // The wave must stay within 16 bits; the two used here peak at no more than 9000 and 20000.
    const auto s = static_cast<std::int16_t>(std::lround(wave(t)));
    for (int c = 0; c < channels; ++c) Put(wav, static_cast<std::uint16_t>(s), 2);
  }
  const std::string base = TempDir() + "/" + name;
  WriteFile(base + ".wav", wav);
  if (Run({"lame", "--quiet", "--noreplaygain", base + ".wav", base + ".mp3"}) != 0)
    throw std::runtime_error("lame failed");
  mp3.bytes = ReadFile(base + ".mp3");
  return mp3;
}
}  // namespace

const Mp3& MakeMp3(double seconds, int rate, int channels) {
  static std::map<std::tuple<double, int, int>, Mp3> made;
  auto key = std::make_tuple(seconds, rate, channels);
  if (auto it = made.find(key); it != made.end()) return it->second;
  Mp3 mp3 = Encode(
      seconds, rate, channels, [](double t) { return 9000 * std::sin(2 * M_PI * 330.0 * t); },
      "tone" + std::to_string(made.size()));
  return made.emplace(key, std::move(mp3)).first->second;
}

const Mp3& MakeBeatMp3(double seconds) {
  static std::map<double, Mp3> made;
  if (auto it = made.find(seconds); it != made.end()) return it->second;
  // A drum on every beat at 120 bpm: a short burst of a falling pitch, louder on the bar's first beat.
  Mp3 mp3 = Encode(
      seconds, 44100, 2,
      [](double t) {
        // Time since the last beat, 0.5 s apart; a bar lasts 2 s. At t = 2.25 this is 0.25 and the
        // beat is a loud one, at t = 0.6 it is 0.1 with loudness 0.6.
        const double beat = std::fmod(t, 0.5);
        const double loud = std::fmod(t, 2.0) < 0.5 ? 1.0 : 0.6;
        const double env = std::exp(-beat * 40.0);
        return 20000 * loud * env * std::sin(2 * M_PI * (60.0 + 400.0 * std::exp(-beat * 60.0)) * beat);
      },
      "beat" + std::to_string(made.size()));
  return made.emplace(seconds, std::move(mp3)).first->second;
}

std::string MakeNotes(const std::vector<float>& times) {
  MidiWriter midi(1, 480);  // 120 bpm: 960 ticks a second
  MidiTrackWriter& track = midi.AddTrack();
  track.Text(0, 0x03, "chart").Tempo(0, 500000);
  // Tick of the last event written, since MIDI stores gaps. Times 1.0 and 2.0 are ticks 960 and
  // 1920: the first note ends at 970, so the second gap is 950. Times must ascend by at least 10
  // ticks, or the unsigned gap wraps.
  std::uint32_t at = 0;
  for (float t : times) {
    const auto tick = static_cast<std::uint32_t>(std::lround(t * 960.0));
    track.NoteOn(tick - at, 0, 50, 100).NoteOff(10, 0, 50);
    at = tick + 10;
  }
  track.EndOfTrack();
  std::vector<std::uint8_t> bytes = midi.Bytes();
  return {bytes.begin(), bytes.end()};
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as an empty string.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::vector<std::string> List(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  // A missing folder gives an empty list, not an exception. Directory order is unspecified, hence
  // the sort.
  for (auto& entry : fs::directory_iterator(dir, ec)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool RunUntil(engine::HeadlessHost& host, const std::function<bool()>& done, double wallSeconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
  // The condition is tested before the deadline, so one that already holds returns true without
  // running a frame.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    host.RunFrames(1);
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

}  // namespace songtest
