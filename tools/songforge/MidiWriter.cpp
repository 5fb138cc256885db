/*
 * Collects MIDI events and notes with absolute ticks and encodes them as a Standard MIDI File.
 * Most MidiTrack methods build the event bytes at once and store them through Add, while Note only
 * records a span, because its end may still change when a later note hits the same key. Encode
 * settles those overlaps, merges notes with the other events, sorts them and writes delta times.
 * It works on copies, so a track can be encoded repeatedly or extended afterwards. WriteSmf puts
 * the file header before the encoded tracks.
 */
#include "tools/songforge/MidiWriter.h"

#include <algorithm>
#include <map>
#include <utility>

namespace songforge {
namespace {

// Order within one tick. Set-up precedes note-on so a program change already applies to notes
// starting there, and note-off precedes note-on so a key struck again at the tick its last note
// ends is not silenced at once.
constexpr int kRankMeta = 0;
constexpr int kRankSetup = 1;
constexpr int kRankNoteOff = 2;
constexpr int kRankNoteOn = 3;

uint8_t Clamp7(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 127)); }
uint8_t Channel(int c) { return static_cast<uint8_t>(std::clamp(c, 0, 15)); }

void AppendBe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

}  // namespace

// Splits off seven bits at a time, lowest first, then writes the groups in reverse: 200 becomes
// groups 0x48 and 0x01, written as 0x81 0x48. The clamp to 28 bits keeps n within the four groups.
void AppendVarLen(std::vector<uint8_t>& out, uint32_t value) {
  value = std::min<uint32_t>(value, 0x0FFFFFFF);
  uint8_t groups[4];
  int n = 0;
  do {
    groups[n++] = static_cast<uint8_t>(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  while (n > 1) out.push_back(static_cast<uint8_t>(groups[--n] | 0x80));
  out.push_back(groups[0]);
}

// The name is the first event added, at tick 0 with the lowest rank, so it also comes first in the
// encoded track.
MidiTrack::MidiTrack(std::string name) : name_(std::move(name)) {
  if (!name_.empty()) Meta(0, 0x03, name_);
}

// seq_ records the order of the calls and breaks ties between events of equal tick and rank.
void MidiTrack::Add(uint32_t tick, int rank, std::vector<uint8_t> bytes) {
  events_.push_back(Event{tick, rank, seq_++, std::move(bytes)});
}

void MidiTrack::Meta(uint32_t tick, uint8_t type, std::string_view data) {
  std::vector<uint8_t> bytes{0xFF, type};
  AppendVarLen(bytes, static_cast<uint32_t>(data.size()));
  bytes.insert(bytes.end(), data.begin(), data.end());
  Add(tick, kRankMeta, std::move(bytes));
}

void MidiTrack::Note(uint32_t tick, uint32_t length, int channel, int key, int velocity) {
  if (length == 0 || velocity <= 0) return;
  notes_.push_back(NoteSpan{tick, length, Channel(channel), Clamp7(key), Clamp7(velocity)});
}

void MidiTrack::ProgramChange(uint32_t tick, int channel, int program) {
  Add(tick, kRankSetup, {static_cast<uint8_t>(0xC0 | Channel(channel)), Clamp7(program)});
}

void MidiTrack::Controller(uint32_t tick, int channel, int controller, int value) {
  Add(tick, kRankSetup, {static_cast<uint8_t>(0xB0 | Channel(channel)), Clamp7(controller), Clamp7(value)});
}

void MidiTrack::Tempo(uint32_t tick, uint32_t us) {
  // The value must fit three bytes, and ReadMidiSummary refuses a tempo of zero. For example,
  // 500000 is written as 07 A1 20.
  us = std::clamp<uint32_t>(us, 1, 0xFFFFFF);
  const char data[3] = {static_cast<char>(us >> 16), static_cast<char>(us >> 8), static_cast<char>(us)};
  Meta(tick, 0x51, std::string_view(data, 3));
}

void MidiTrack::TimeSignature(uint32_t tick, int numerator, int denominatorPower) {
  // The denominator is stored as a power of two, so 3/4 is passed as 3 and 2. The last two bytes
  // are MIDI clocks per metronome click and thirty-second notes per quarter.
  const char data[4] = {static_cast<char>(numerator), static_cast<char>(denominatorPower), 24, 8};
  Meta(tick, 0x58, std::string_view(data, 4));
}

void MidiTrack::KeySignature(uint32_t tick, int sharps, bool minor) {
  // Flats are stored in two's complement: three flats, -3, become 0xFD.
  const char data[2] = {static_cast<char>(static_cast<int8_t>(std::clamp(sharps, -7, 7))),
                        static_cast<char>(minor ? 1 : 0)};
  Meta(tick, 0x59, std::string_view(data, 2));
}

void MidiTrack::Marker(uint32_t tick, std::string_view text) { Meta(tick, 0x06, text); }
void MidiTrack::Text(uint32_t tick, std::string_view text) { Meta(tick, 0x01, text); }

std::vector<uint8_t> MidiTrack::Encode(bool runningStatus) const {
  std::vector<Event> all = events_;
  uint32_t seq = seq_;

  // Resolve overlaps per channel and key: a later note-on ends the earlier note.
  std::vector<NoteSpan> notes = notes_;
  // Brings notes on one key together in time order, so each needs comparing only with its
  // successor. Being stable, it leaves notes of one tick in the order they were added.
  std::stable_sort(notes.begin(), notes.end(), [](const NoteSpan& a, const NoteSpan& b) {
    if (a.channel != b.channel) return a.channel < b.channel;
    if (a.key != b.key) return a.key < b.key;
    return a.tick < b.tick;
  });
  for (size_t i = 0; i < notes.size(); ++i) {
    NoteSpan n = notes[i];
    if (i + 1 < notes.size() && notes[i + 1].channel == n.channel && notes[i + 1].key == n.key) {
      const uint32_t next = notes[i + 1].tick;
      if (next <= n.tick) continue;  // two notes on one key at one tick: keep the later-listed one
      // Notes of 480 ticks at ticks 0 and 240 on one key: the first is cut to 240.
      n.length = std::min(n.length, next - n.tick);
    }
    all.push_back(Event{n.tick, kRankNoteOn, seq++, {static_cast<uint8_t>(0x90 | n.channel), n.key, n.velocity}});
    all.push_back(Event{n.tick + n.length, kRankNoteOff, seq++, {static_cast<uint8_t>(0x80 | n.channel), n.key, 64}});
  }
  std::stable_sort(all.begin(), all.end(), [](const Event& a, const Event& b) {
    if (a.tick != b.tick) return a.tick < b.tick;
    if (a.rank != b.rank) return a.rank < b.rank;
    return a.seq < b.seq;
  });

  std::vector<uint8_t> body;
  uint32_t now = 0;
  uint8_t status = 0;
  for (const Event& e : all) {
    AppendVarLen(body, e.tick - now);
    now = e.tick;
    const uint8_t first = e.bytes[0];
    if (first >= 0xF0) {
      status = 0;  // meta and system events cancel running status
      body.insert(body.end(), e.bytes.begin(), e.bytes.end());
    } else if (runningStatus && first == status) {
      body.insert(body.end(), e.bytes.begin() + 1, e.bytes.end());
    } else {
      status = first;
      body.insert(body.end(), e.bytes.begin(), e.bytes.end());
    }
  }
  body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});

  std::vector<uint8_t> chunk{'M', 'T', 'r', 'k'};
  AppendBe32(chunk, static_cast<uint32_t>(body.size()));
  chunk.insert(chunk.end(), body.begin(), body.end());
  return chunk;
}

// The division should lie between 1 and 0x7FFF, since a set high bit marks SMPTE timing.
std::vector<uint8_t> WriteSmf(const std::vector<MidiTrack>& tracks, uint16_t division, bool runningStatus) {
  const uint16_t format = tracks.size() == 1 ? 0 : 1;
  const auto count = static_cast<uint16_t>(tracks.size());
  std::vector<uint8_t> out{'M',
                           'T',
                           'h',
                           'd',
                           0,
                           0,
                           0,
                           6,
                           static_cast<uint8_t>(format >> 8),
                           static_cast<uint8_t>(format),
                           static_cast<uint8_t>(count >> 8),
                           static_cast<uint8_t>(count),
                           static_cast<uint8_t>(division >> 8),
                           static_cast<uint8_t>(division)};
  for (const MidiTrack& t : tracks) {
    std::vector<uint8_t> chunk = t.Encode(runningStatus);
    out.insert(out.end(), chunk.begin(), chunk.end());
  }
  return out;
}

}  // namespace songforge
