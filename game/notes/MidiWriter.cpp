/*
 * Builds Standard MIDI File bytes in memory. The lower layer appends delta times, statuses and
 * data to one byte buffer per track, and the file writer joins the header, extra chunks and
 * length-prefixed tracks when asked for its bytes. The upper layer only collects events and notes
 * at absolute ticks; its WriteTo turns notes into on/off pairs, sorts everything, and feeds the
 * lower layer deltas. The lower layer keeps the order of its calls, so sorting and ending a track
 * belong to whoever drives it.
 */
#include "game/notes/MidiWriter.h"

#include <algorithm>
#include <utility>

// Seven-bit groups are collected lowest first and then emitted in reverse: 200 gives 0x48 and 1,
// written as 0x81 0x48. The clamp to 28 bits is what makes four buffer bytes enough, and the
// do-while lets 0 still produce one byte.
void AppendVarLen(std::vector<std::uint8_t>& out, std::uint32_t value) {
  value = std::min<std::uint32_t>(value, 0x0FFFFFFF);
  std::uint8_t buf[4];
  int n = 0;
  do {
    buf[n++] = value & 0x7F;
    value >>= 7;
  } while (value != 0);
  while (n > 1) out.push_back(static_cast<std::uint8_t>(buf[--n] | 0x80));
  out.push_back(buf[0]);
}

namespace {
void AppendBE32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}
void AppendLE32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int s = 0; s <= 24; s += 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}
// Always four bytes: a shorter id is padded with spaces, a longer one cut.
void AppendId(std::vector<std::uint8_t>& out, std::string_view id) {
  for (std::size_t i = 0; i < 4; ++i) out.push_back(i < id.size() ? static_cast<std::uint8_t>(id[i]) : ' ');
}
}  // namespace

MidiTrackWriter& MidiTrackWriter::Delta(std::uint32_t delta) {
  AppendVarLen(bytes_, delta);
  return *this;
}

// running_ is 0 when no status is in force, so the first channel message of a track writes its
// status in full.
void MidiTrackWriter::Status(std::uint8_t status) {
  if (!runningStatus_ || status != running_) bytes_.push_back(status);
  running_ = status;
}

// Program change (0xC0) and channel aftertouch (0xD0) carry a single data byte, so d2 is ignored
// for them; a second byte would be read as the start of the next event.
MidiTrackWriter& MidiTrackWriter::Channel(std::uint32_t delta, std::uint8_t status, std::uint8_t d1, std::uint8_t d2) {
  Delta(delta);
  Status(status);
  bytes_.push_back(d1);
  const std::uint8_t kind = status & 0xF0;
  if (kind != 0xC0 && kind != 0xD0) bytes_.push_back(d2);
  return *this;
}

// Out-of-range values wrap here, unlike in TimedMidiTrack, which clamps: channel 16 becomes 0 and
// note 128 becomes 0.
MidiTrackWriter& MidiTrackWriter::NoteOn(std::uint32_t delta, int channel, int note, int velocity) {
  return Channel(delta, static_cast<std::uint8_t>(0x90 | (channel & 15)), static_cast<std::uint8_t>(note & 127),
                 static_cast<std::uint8_t>(velocity & 127));
}

MidiTrackWriter& MidiTrackWriter::NoteOff(std::uint32_t delta, int channel, int note, int velocity) {
  return Channel(delta, static_cast<std::uint8_t>(0x80 | (channel & 15)), static_cast<std::uint8_t>(note & 127),
                 static_cast<std::uint8_t>(velocity & 127));
}

MidiTrackWriter& MidiTrackWriter::Program(std::uint32_t delta, int channel, int program) {
  return Channel(delta, static_cast<std::uint8_t>(0xC0 | (channel & 15)), static_cast<std::uint8_t>(program & 127));
}

MidiTrackWriter& MidiTrackWriter::Meta(std::uint32_t delta, std::uint8_t type, std::span<const std::uint8_t> data) {
  Delta(delta);
  bytes_.push_back(0xFF);
  bytes_.push_back(type);
  AppendVarLen(bytes_, static_cast<std::uint32_t>(data.size()));
  bytes_.insert(bytes_.end(), data.begin(), data.end());
  // Forgetting the status forces the next channel message to write its own, even if it repeats the
  // one before the meta event.
  if (metaEnds_) running_ = 0;
  return *this;
}

MidiTrackWriter& MidiTrackWriter::Text(std::uint32_t delta, std::uint8_t type, std::string_view text) {
  return Meta(delta, type, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// The tempo is three bytes, high byte first: 500000 becomes 07 A1 20. Bits above the 24th are
// dropped.
MidiTrackWriter& MidiTrackWriter::Tempo(std::uint32_t delta, std::uint32_t us) {
  const std::uint8_t d[3] = {static_cast<std::uint8_t>(us >> 16), static_cast<std::uint8_t>(us >> 8),
                             static_cast<std::uint8_t>(us)};
  return Meta(delta, 0x51, d);
}

// The denominator is given as a power of two, so 6/8 is passed as 6 and 3.
MidiTrackWriter& MidiTrackWriter::TimeSignature(std::uint32_t delta, int numerator, int denominatorPower) {
  const std::uint8_t d[4] = {static_cast<std::uint8_t>(numerator), static_cast<std::uint8_t>(denominatorPower), 24, 8};
  return Meta(delta, 0x58, d);
}

// The data goes out as given after its length; a closing 0xF7, where wanted, must be part of it.
MidiTrackWriter& MidiTrackWriter::Sysex(std::uint32_t delta, std::span<const std::uint8_t> data, bool escape) {
  Delta(delta);
  bytes_.push_back(escape ? 0xF7 : 0xF0);
  AppendVarLen(bytes_, static_cast<std::uint32_t>(data.size()));
  bytes_.insert(bytes_.end(), data.begin(), data.end());
  if (metaEnds_) running_ = 0;
  return *this;
}

MidiTrackWriter& MidiTrackWriter::EndOfTrack(std::uint32_t delta) { return Meta(delta, 0x2F, {}); }

// Leaves running_ untouched, so a status inside these bytes does not count when the next channel
// message decides whether to omit its own.
MidiTrackWriter& MidiTrackWriter::Raw(std::span<const std::uint8_t> bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

// The high byte is the negated frame rate, whose set top bit tells SMPTE timing from ticks per
// quarter: 25 frames of 40 ticks give 0xE728.
std::uint16_t MidiWriter::SmpteDivision(int framesPerSecond, int ticksPerFrame) {
  return static_cast<std::uint16_t>((static_cast<std::uint8_t>(-framesPerSecond) << 8) | (ticksPerFrame & 0xFF));
}

void MidiWriter::AddChunk(std::string_view id, std::span<const std::uint8_t> body) {
  AppendId(extra_, id);
  AppendBE32(extra_, static_cast<std::uint32_t>(body.size()));
  extra_.insert(extra_.end(), body.begin(), body.end());
}

std::vector<std::uint8_t> MidiWriter::Bytes() const {
  std::vector<std::uint8_t> out;
  AppendId(out, "MThd");
  AppendBE32(out, 6);
  // An announced count wins even when it differs from the tracks added, 0 included; -1 means none
  // was announced.
  const int count = announced_ >= 0 ? announced_ : static_cast<int>(tracks_.size());
  for (int v : {format_, count, static_cast<int>(division_)}) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
  }
  out.insert(out.end(), extra_.begin(), extra_.end());
  for (const MidiTrackWriter& t : tracks_) {
    AppendId(out, "MTrk");
    AppendBE32(out, static_cast<std::uint32_t>(t.Bytes().size()));
    out.insert(out.end(), t.Bytes().begin(), t.Bytes().end());
  }
  return out;
}

std::vector<std::uint8_t> MidiWriter::WrapRmid(std::span<const std::uint8_t> smf) {
  std::vector<std::uint8_t> out;
  const std::uint32_t dataSize = static_cast<std::uint32_t>(smf.size());
  // RIFF chunks are padded to even length. For 35 bytes the outer size is 4 + 8 + 36 = 48, while
  // the data chunk still states 35.
  const std::uint32_t padded = dataSize + (dataSize & 1);
  AppendId(out, "RIFF");
  AppendLE32(out, 4 + 8 + padded);
  AppendId(out, "RMID");
  AppendId(out, "data");
  AppendLE32(out, dataSize);
  out.insert(out.end(), smf.begin(), smf.end());
  if (dataSize & 1) out.push_back(0);
  return out;
}

namespace {

constexpr int kRankMeta = 0;
constexpr int kRankSetup = 1;
// Note-offs rank before note-ons so that a key struck again at the tick its previous note ends is
// not silenced by that note's off.
constexpr int kRankNoteOff = 2;
constexpr int kRankNoteOn = 3;

std::uint8_t Clamp7(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 127)); }
std::uint8_t ClampChannel(int c) { return static_cast<std::uint8_t>(std::clamp(c, 0, 15)); }

}  // namespace

TimedMidiTrack::TimedMidiTrack(std::string name) : name_(std::move(name)) {
  if (!name_.empty()) Add(0, kRankMeta, 0xFF, 0x03, 0, name_);
}

// Copies the data, since callers pass views of local arrays; seq_ records the order of adding for
// ties.
void TimedMidiTrack::Add(std::uint32_t tick, int rank, std::uint8_t status, std::uint8_t d1, std::uint8_t d2,
                         std::string_view data) {
  events_.push_back(Event{tick, rank, seq_++, status, d1, d2, std::string(data)});
}

void TimedMidiTrack::Note(std::uint32_t tick, std::uint32_t length, int channel, int key, int velocity) {
  if (length == 0 || velocity <= 0) return;
  notes_.push_back(NoteSpan{tick, length, ClampChannel(channel), Clamp7(key), Clamp7(velocity)});
}

void TimedMidiTrack::ProgramChange(std::uint32_t tick, int channel, int program) {
  Add(tick, kRankSetup, static_cast<std::uint8_t>(0xC0 | ClampChannel(channel)), Clamp7(program));
}

void TimedMidiTrack::Controller(std::uint32_t tick, int channel, int controller, int value) {
  Add(tick, kRankSetup, static_cast<std::uint8_t>(0xB0 | ClampChannel(channel)), Clamp7(controller), Clamp7(value));
}

void TimedMidiTrack::Tempo(std::uint32_t tick, std::uint32_t us) {
  us = std::clamp<std::uint32_t>(us, 1, 0xFFFFFF);
  const char data[3] = {static_cast<char>(us >> 16), static_cast<char>(us >> 8), static_cast<char>(us)};
  // The explicit length matters because tempo bytes may be zero, as in 65536 (01 00 00).
  Add(tick, kRankMeta, 0xFF, 0x51, 0, std::string_view(data, 3));
}

void TimedMidiTrack::TimeSignature(std::uint32_t tick, int numerator, int denominatorPower) {
  const char data[4] = {static_cast<char>(numerator), static_cast<char>(denominatorPower), 24, 8};
  Add(tick, kRankMeta, 0xFF, 0x58, 0, std::string_view(data, 4));
}

void TimedMidiTrack::KeySignature(std::uint32_t tick, int sharps, bool minor) {
  // Flats are negative and stored in two's complement: -3 becomes 0xFD.
  const char data[2] = {static_cast<char>(static_cast<std::int8_t>(std::clamp(sharps, -7, 7))),
                        static_cast<char>(minor ? 1 : 0)};
  Add(tick, kRankMeta, 0xFF, 0x59, 0, std::string_view(data, 2));
}

void TimedMidiTrack::Marker(std::uint32_t tick, std::string_view text) { Add(tick, kRankMeta, 0xFF, 0x06, 0, text); }
void TimedMidiTrack::Text(std::uint32_t tick, std::string_view text) { Add(tick, kRankMeta, 0xFF, 0x01, 0, text); }

void TimedMidiTrack::WriteTo(MidiTrackWriter& out) const {
  std::vector<const Event*> all;
  for (const Event& e : events_) all.push_back(&e);
  std::vector<Event> noteEvents;
  // Numbering continues on a local copy, so the track stays unchanged and can be written again
  // with the same result.
  std::uint32_t seq = seq_;

  // Overlaps are resolved per channel and key: a later note-on ends the earlier note.
  std::vector<NoteSpan> notes = notes_;
  // After sorting, the only note that can cut this one short first is its direct neighbour.
  // Stability keeps notes of equal tick in the order added.
  std::stable_sort(notes.begin(), notes.end(), [](const NoteSpan& a, const NoteSpan& b) {
    if (a.channel != b.channel) return a.channel < b.channel;
    if (a.key != b.key) return a.key < b.key;
    return a.tick < b.tick;
  });
  noteEvents.reserve(2 * notes.size());
  for (std::size_t i = 0; i < notes.size(); ++i) {
    NoteSpan n = notes[i];
    if (i + 1 < notes.size() && notes[i + 1].channel == n.channel && notes[i + 1].key == n.key) {
      const std::uint32_t next = notes[i + 1].tick;
      if (next <= n.tick) continue;  // two notes on one key at one tick: the later-listed one stays
      // A note at 0 lasting 480 with the same key struck at 240 is cut to 240; its off then sorts
      // just before the new on.
      n.length = std::min(n.length, next - n.tick);
    }
    noteEvents.push_back(
        Event{n.tick, kRankNoteOn, seq++, static_cast<std::uint8_t>(0x90 | n.channel), n.key, n.velocity, {}});
    noteEvents.push_back(
        Event{n.tick + n.length, kRankNoteOff, seq++, static_cast<std::uint8_t>(0x80 | n.channel), n.key, 64, {}});
  }
  // Pointers are taken only once noteEvents is complete, so its growth cannot leave them dangling.
  for (const Event& e : noteEvents) all.push_back(&e);
  std::stable_sort(all.begin(), all.end(), [](const Event* a, const Event* b) {
    if (a->tick != b->tick) return a->tick < b->tick;
    if (a->rank != b->rank) return a->rank < b->rank;
    return a->seq < b->seq;
  });

  std::uint32_t now = 0;
  for (const Event* e : all) {
    // Never negative, because the events are sorted by tick.
    const std::uint32_t delta = e->tick - now;
    now = e->tick;
    if (e->status == 0xFF) {
      out.Text(delta, e->d1, e->data);
    } else {
      out.Channel(delta, e->status, e->d1, e->d2);
    }
  }
  out.EndOfTrack();
}

std::vector<std::uint8_t> WriteSmf(const std::vector<TimedMidiTrack>& tracks, std::uint16_t division,
                                   bool runningStatus) {
  MidiWriter file(tracks.size() == 1 ? 0 : 1, division);
  // Meta events end running status here, so the channel message after one carries its status byte.
  for (const TimedMidiTrack& t : tracks) t.WriteTo(file.AddTrack(runningStatus, true));
  return file.Bytes();
}
