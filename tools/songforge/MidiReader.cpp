/*
 * Turns the bytes of a MIDI file into a MidiSummary and refuses malformed input with a message.
 * ReadMidiSummary checks the header, walks the chunks and hands each MTrk chunk to ScanTrack,
 * which steps a Cursor through the events. ScanTrack adds notes, channels and the last release
 * straight to the summary, but leaves the name, end tick and tempos in a TrackScan, because the
 * tempo events of all tracks must be merged before ticks can become seconds. The two times in
 * seconds are therefore computed last, through SecondsAt.
 */
#include "tools/songforge/MidiReader.h"

#include <algorithm>
#include <array>

namespace songforge {
namespace {

// Keeps pos_ <= end_, provided that holds at construction, so the subtraction in Skip cannot wrap.
// Byte, Peek and Skip leave the position alone when they fail; VarLen may already have consumed
// some bytes.
class Cursor {
 public:
  Cursor(std::span<const uint8_t> bytes, size_t pos, size_t end) : b_(bytes), pos_(pos), end_(end) {}
  bool AtEnd() const { return pos_ >= end_; }
  size_t Pos() const { return pos_; }
  bool Byte(uint8_t& v) {
    if (pos_ >= end_) return false;
    v = b_[pos_++];
    return true;
  }
  bool Peek(uint8_t& v) const {
    if (pos_ >= end_) return false;
    v = b_[pos_];
    return true;
  }
  bool Skip(size_t n) {
    if (end_ - pos_ < n) return false;
    pos_ += n;
    return true;
  }
  // Each byte adds seven bits, highest group first: 0x81 0x48 gives (1 << 7) | 72 = 200.
  bool VarLen(uint32_t& v) {
    v = 0;
    for (int i = 0; i < 4; ++i) {
      uint8_t c;
      if (!Byte(c)) return false;
      v = (v << 7) | (c & 0x7F);
      if (!(c & 0x80)) return true;
    }
    return false;  // more than four bytes
  }
  // Does no bounds check of its own: the caller must first compare n with the bytes left, as
  // ScanTrack does for meta data.
  std::span<const uint8_t> Take(size_t n) {
    auto s = b_.subspan(pos_, n);
    pos_ += n;
    return s;
  }

 private:
  std::span<const uint8_t> b_;
  size_t pos_;
  size_t end_;
};

uint32_t Be32(std::span<const uint8_t> b, size_t at) {
  return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
}
uint16_t Be16(std::span<const uint8_t> b, size_t at) { return static_cast<uint16_t>((b[at] << 8) | b[at + 1]); }

// Expects a channel status, 0x80 to 0xEF; ScanTrack turns other system bytes away before it asks.
int DataBytes(uint8_t status) {
  switch (status & 0xF0) {
    case 0xC0:
    case 0xD0:
      return 1;
    default:
      return 2;
  }
}

struct TrackScan {
  std::string name;
  uint64_t endTick = 0;
  std::vector<TempoPoint> tempos;
};

bool ScanTrack(std::span<const uint8_t> bytes, size_t begin, size_t end, int index, TrackScan& scan, MidiSummary& out,
               std::string& error) {
  Cursor c(bytes, begin, end);
  uint64_t tick = 0;
  uint8_t status = 0;
  std::array<int, 16 * 128> sounding{};  // open note-ons per channel and key
  auto fail = [&](const char* what) {
    error = "track " + std::to_string(index + 1) + ": " + what + " at byte " + std::to_string(c.Pos());
    return false;
  };
  bool ended = false;
  while (!c.AtEnd()) {
    uint32_t delta;
    if (!c.VarLen(delta)) return fail("bad delta time");
    tick += delta;
    uint8_t first;
    // Only peeked at, because under running status this byte is already the first data byte of the
    // event.
    if (!c.Peek(first)) return fail("event missing after delta time");
    if (first == 0xFF) {
      c.Skip(1);
      uint8_t type;
      uint32_t len;
      if (!c.Byte(type) || !c.VarLen(len)) return fail("truncated meta event");
      if (end - c.Pos() < len) return fail("meta event runs past the track");
      auto data = c.Take(len);
      if (type == 0x2F) {
        // Whatever follows the end-of-track event inside the chunk stays unread.
        ended = true;
        scan.endTick = tick;
        break;
      }
      if (type == 0x03 && scan.name.empty()) scan.name.assign(data.begin(), data.end());
      if (type == 0x51) {
        if (len != 3) return fail("tempo event of wrong size");
        const uint32_t us = (uint32_t{data[0]} << 16) | (uint32_t{data[1]} << 8) | data[2];
        if (us == 0) return fail("zero tempo");
        scan.tempos.push_back(TempoPoint{tick, us});
      }
      // Ends running status, so the next channel event must bring its own status byte or be
      // refused.
      status = 0;
      continue;
    }
    if (first == 0xF0 || first == 0xF7) {
      c.Skip(1);
      uint32_t len;
      if (!c.VarLen(len) || !c.Skip(len)) return fail("truncated system exclusive event");
      status = 0;
      continue;
    }
    if (first & 0x80) {
      if (first >= 0xF0) return fail("unexpected system message");
      c.Skip(1);
      status = first;
    } else if (status == 0) {
      return fail("data byte without a status");
    }
    uint8_t d1 = 0, d2 = 0;
    if (!c.Byte(d1)) return fail("truncated channel event");
    if (DataBytes(status) == 2 && !c.Byte(d2)) return fail("truncated channel event");
    // Must come before the lookup in sounding: with d1 at most 127 and channel at most 15, the
    // index stays below 16 * 128.
    if ((d1 | d2) & 0x80) return fail("data byte above 127");
    const int channel = status & 0x0F;
    const int kind = status & 0xF0;
    int& open = sounding[channel * 128 + d1];
    if (kind == 0x90 && d2 > 0) {
      ++open;
      ++out.noteCount;
      out.channelsWithNotes |= static_cast<uint16_t>(1u << channel);
      out.lastNoteOffTick = std::max(out.lastNoteOffTick, tick);
    } else if (kind == 0x80 || kind == 0x90) {
      // A note-on with velocity 0 also lands here as a release. A release without an open note is
      // ignored, so it cannot move the last note-off.
      if (open > 0) {
        --open;
        out.lastNoteOffTick = std::max(out.lastNoteOffTick, tick);
      }
    }
  }
  if (!ended) return fail("no end-of-track event");
  // A note never released sounds until its track ends.
  for (int open : sounding) {
    if (open > 0) out.lastNoteOffTick = std::max(out.lastNoteOffTick, scan.endTick);
  }
  return true;
}

}  // namespace

// Adds up the stretch under each tempo until tick is reached. With division 480, 500000 us from
// tick 0 and 250000 us from tick 960, tick 1440 gives 1.0 + 0.25 = 1.25 seconds. Needs tempos
// sorted by tick; SMPTE timing ignores them.
double MidiSummary::SecondsAt(uint64_t tick) const {
  if (smpte) return division > 0 ? static_cast<double>(tick) / division : 0.0;
  double seconds = 0;
  for (size_t i = 0; i < tempos.size(); ++i) {
    const uint64_t from = tempos[i].tick;
    if (from >= tick) break;
    const uint64_t to = (i + 1 < tempos.size()) ? std::min(tempos[i + 1].tick, tick) : tick;
    seconds += static_cast<double>(to - from) * tempos[i].microsecondsPerQuarter / 1e6 / division;
  }
  return seconds;
}

bool ReadMidiSummary(std::span<const uint8_t> bytes, MidiSummary& out, std::string& error) {
  out = MidiSummary{};
  if (bytes.size() < 14 || !std::equal(bytes.begin(), bytes.begin() + 4, "MThd")) {
    error = "not a MIDI file (no MThd header)";
    return false;
  }
  const uint32_t headerLen = Be32(bytes, 4);
  if (headerLen < 6 || headerLen > bytes.size() - 8) {
    error = "MIDI header of bad length";
    return false;
  }
  out.format = Be16(bytes, 8);
  const int declaredTracks = Be16(bytes, 10);
  const uint16_t division = Be16(bytes, 12);
  if (out.format > 2) {
    error = "unknown MIDI format " + std::to_string(out.format);
    return false;
  }
  if (division & 0x8000) {
    // The high byte is the negated frame rate and the low byte the ticks per frame: 0xE728 holds
    // -25 and 40, so 1000 ticks per second.
    const int fps = -static_cast<int8_t>(division >> 8);
    out.smpte = true;
    out.division = fps * (division & 0xFF);
  } else {
    out.division = division;
  }
  if (out.division <= 0) {
    error = "MIDI header with zero time division";
    return false;
  }

  std::vector<TempoPoint> tempos;
  size_t pos = 8 + headerLen;
  // pos never passes the end of the data, since the header length and each chunk length are
  // checked before they are added. Fewer than eight trailing bytes cannot form a chunk header and
  // are ignored.
  while (bytes.size() - pos >= 8) {
    const uint32_t len = Be32(bytes, pos + 4);
    if (len > bytes.size() - pos - 8) {
      error = "chunk at byte " + std::to_string(pos) + " runs past the end of the file";
      return false;
    }
    if (std::equal(bytes.begin() + pos, bytes.begin() + pos + 4, "MTrk")) {
      TrackScan scan;
      if (!ScanTrack(bytes, pos + 8, pos + 8 + len, out.trackCount, scan, out, error)) return false;
      // Pushed even when empty, so that an index into trackNames is also the track's index.
      out.trackNames.push_back(scan.name);
      out.endTick = std::max(out.endTick, scan.endTick);
      tempos.insert(tempos.end(), scan.tempos.begin(), scan.tempos.end());
      ++out.trackCount;
    }
    pos += 8 + len;  // chunks of other types are skipped, as the format asks
  }
  if (out.trackCount == 0) {
    error = "MIDI file without tracks";
    return false;
  }
  if (out.trackCount != declaredTracks) {
    error = "MIDI header announces " + std::to_string(declaredTracks) + " tracks, file holds " +
            std::to_string(out.trackCount);
    return false;
  }

  // The sort must be stable: events on one tick keep their file order, which the merge below
  // relies on to let the last one win.
  std::stable_sort(tempos.begin(), tempos.end(),
                   [](const TempoPoint& a, const TempoPoint& b) { return a.tick < b.tick; });
  // Time before the first tempo event runs at the default of 500000 us per quarter, 120 beats per
  // minute.
  if (tempos.empty() || tempos.front().tick != 0) tempos.insert(tempos.begin(), TempoPoint{});
  // Of several tempo events on one tick the last one counts.
  for (const TempoPoint& t : tempos) {
    if (!out.tempos.empty() && out.tempos.back().tick == t.tick) {
      out.tempos.back() = t;
    } else {
      out.tempos.push_back(t);
    }
  }
  out.endSeconds = out.SecondsAt(out.endTick);
  out.lastNoteOffSeconds = out.SecondsAt(out.lastNoteOffTick);
  return true;
}

}  // namespace songforge
