/*
 * Gives the tests a temporary folder, whole-file reading and writing, and a strict parser that
 * turns MIDI bytes into plain data. A test usually writes or builds files under a ScratchDir,
 * reads them with Slurp and passes the bytes to ParseSmf. The parser moves one shared position
 * through the buffer and throws at the first thing it doesn't accept, so an Smf that is returned
 * has complete tracks with every note closed. Times in it are ticks; Seconds converts them through
 * the tempo map, which is gathered from all tracks.
 */
#pragma once
// Shared pieces of the songforge tests: a scratch folder per test, and an SMF reader of their
// own, written apart from the tool's, so the files are checked by a second pair of eyes.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace songforge_test {

// Owns one folder and deletes it with its contents when it goes out of scope. It can't be copied,
// because the first copy destroyed would delete the folder under the other.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "songforge-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the real path can only be taken from the string after
    // the call.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ScratchDir() {
    // With an error code, a failed cleanup is ignored instead of throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// A missing file gives an empty vector.
inline std::vector<uint8_t> Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void Spit(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Sorted, because directory order is unspecified and the tests compare whole lists. A folder that
// is missing gives an empty list.
inline std::vector<std::string> FilesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct Note {
  uint64_t on;
  uint64_t off;
  int channel;
  int key;
  int velocity;
};

struct Smf {
  int format = -1;
  int division = 0;
  struct Track {
    std::string name;
    std::vector<Note> notes;
    bool endsWithEndOfTrack = false;
    uint64_t endTick = 0;
    std::vector<std::pair<uint64_t, std::string>> markers;
    std::vector<std::pair<uint64_t, int>> keySignatures;  // sharps (negative: flats)
    std::vector<int> programs;                            // in order of appearance
  };
  std::vector<Track> tracks;
  std::map<uint64_t, uint32_t> tempo;  // tick -> microseconds per quarter

  // Adds up the stretches between tempo changes, starting from the MIDI default of 120 bpm. With
  // 480 ticks a quarter, 500000 at tick 0 and 1000000 at tick 960, tick 1920 is 1.0 + 2.0 = 3.0 s.
  // A change exactly at the asked tick adds nothing.
  double Seconds(uint64_t tick) const {
    double s = 0;
    uint64_t at = 0;
    uint32_t us = 500000;
    for (const auto& [t, u] : tempo) {
      if (t >= tick) break;
      s += static_cast<double>(t - at) * us / 1e6 / division;
      at = t;
      us = u;
    }
    return s + static_cast<double>(tick - at) * us / 1e6 / division;
  }
  uint64_t LastNoteOff() const {
    uint64_t last = 0;
    for (const Track& t : tracks)
      for (const Note& n : t.notes) last = std::max(last, n.off);
    return last;
  }
  // The pointer refers into tracks, so it is good only while this Smf lives unchanged.
  const Track* Named(const std::string& name) const {
    for (const Track& t : tracks)
      if (t.name == name) return &t;
    return nullptr;
  }
};

// Throws on anything malformed.
inline Smf ParseSmf(const std::vector<uint8_t>& b) {
  size_t p = 0;
  auto need = [&](size_t n) {
    if (p + n > b.size()) throw std::runtime_error("truncated at " + std::to_string(p));
  };
  auto u32 = [&] {
    need(4);
    uint32_t v = (b[p] << 24) | (b[p + 1] << 16) | (b[p + 2] << 8) | b[p + 3];
    p += 4;
    return v;
  };
  auto u16 = [&] {
    need(2);
    uint16_t v = static_cast<uint16_t>((b[p] << 8) | b[p + 1]);
    p += 2;
    return v;
  };
  auto tag = [&](const char* t) {
    need(4);
    if (std::string(b.begin() + p, b.begin() + p + 4) != t) throw std::runtime_error(std::string("expected ") + t);
    p += 4;
  };
  Smf smf;
  tag("MThd");
  if (u32() != 6) throw std::runtime_error("header length");
  smf.format = u16();
  const int ntrks = u16();
  smf.division = u16();
  for (int i = 0; i < ntrks; ++i) {
    tag("MTrk");
    const uint32_t len = u32();
    need(len);
    const size_t end = p + len;
    Smf::Track tr;
    uint64_t tick = 0;
    uint8_t status = 0;
    // Notes now sounding, by channel and key, each with its onset and velocity.
    std::map<std::pair<int, int>, std::pair<uint64_t, int>> open;
    auto byte = [&] {
      if (p >= end) throw std::runtime_error("event past track end");
      return b[p++];
    };
    // Seven bits a byte, high bits first, with the top bit set while more follow: 0x87 0x40 is 7 *
    // 128 + 64 = 960.
    auto vlq = [&] {
      uint32_t v = 0;
      for (int k = 0; k < 4; ++k) {
        uint8_t c = byte();
        v = (v << 7) | (c & 0x7F);
        if (!(c & 0x80)) return v;
      }
      throw std::runtime_error("long VLQ");
    };
    while (p < end) {
      if (tr.endsWithEndOfTrack) throw std::runtime_error("events after end of track");
      tick += vlq();
      uint8_t s = b[p];
      if (s == 0xFF) {
        ++p;
        const uint8_t type = byte();
        const uint32_t n = vlq();
        if (p + n > end) throw std::runtime_error("meta past track end");
        std::string data(b.begin() + p, b.begin() + p + n);
        p += n;
        if (type == 0x2F) {
          tr.endsWithEndOfTrack = true;
          tr.endTick = tick;
        }
        if (type == 0x03) tr.name = data;
        if (type == 0x06) tr.markers.emplace_back(tick, data);
        // The count is a signed byte, so 0xFF means one flat.
        if (type == 0x59 && n == 2) tr.keySignatures.emplace_back(tick, static_cast<int8_t>(data[0]));
        // The casts to unsigned stop bytes of 0x80 and above from turning negative. 07 A1 20 gives
        // 500000.
        if (type == 0x51 && n == 3)
          smf.tempo[tick] = (uint8_t(data[0]) << 16) | (uint8_t(data[1]) << 8) | uint8_t(data[2]);
        continue;
      }
      // A byte without the top bit is already data: the previous status holds, and the byte is
      // left for d1.
      if (s & 0x80) {
        status = s;
        ++p;
      } else if (!status) throw std::runtime_error("running status without status");
      const int kind = status & 0xF0, ch = status & 0x0F;
      const uint8_t d1 = byte();
      // These two kinds carry one data byte; reading a second would swallow the next event's delta
      // time.
      const uint8_t d2 = (kind == 0xC0 || kind == 0xD0) ? 0 : byte();
      if (kind == 0xC0) tr.programs.push_back(d1);
      // A note on with velocity 0 is a note off, and falls through to the branch below.
      if (kind == 0x90 && d2 > 0) {
        if (open.count({ch, d1})) throw std::runtime_error("note on while the same note sounds");
        open[{ch, d1}] = {tick, d2};
      } else if (kind == 0x80 || kind == 0x90) {
        auto it = open.find({ch, d1});
        if (it == open.end()) throw std::runtime_error("note off without note on");
        tr.notes.push_back(Note{it->second.first, tick, ch, d1, it->second.second});
        open.erase(it);
      }
    }
    if (!tr.endsWithEndOfTrack) throw std::runtime_error("track without end of track");
    if (!open.empty()) throw std::runtime_error("notes left sounding");
    // Notes are stored as they end, so they need sorting by onset; the key settles ties within
    // chords.
    std::sort(tr.notes.begin(), tr.notes.end(),
              [](const Note& a, const Note& x) { return a.on != x.on ? a.on < x.on : a.key < x.key; });
    smf.tracks.push_back(std::move(tr));
  }
  if (p != b.size()) throw std::runtime_error("bytes after the last track");
  return smf;
}

}  // namespace songforge_test
