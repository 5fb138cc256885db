/*
 * Encodes a note file in memory. Each track writer appends encoded events to its own buffer, and
 * its event methods return the writer so that calls chain. Bytes() then joins the header, the
 * extra chunks and the track buffers, taking every length from the finished data. Nothing adds an
 * end-of-track event by itself, so a track has one only where the caller wrote it.
 */
#include "game/notes/MidiWriter.h"

// Splits the value into groups of seven bits, collected lowest first and written highest first,
// with the top bit set on all but the last byte. 200 gives the groups 0x48 and 0x01, written as
// 0x81 0x48. Zero still yields one byte, because the loop body runs before its test.
void AppendVarLen(std::vector<std::uint8_t>& out, std::uint32_t value) {
  // Keeps 28 bits, which is four groups, so buf cannot overflow; higher bits are lost.
  value &= 0x0FFFFFFF;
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
// Chunk ids are exactly four bytes: shorter ones are padded with spaces, longer ones cut.
void AppendId(std::vector<std::uint8_t>& out, std::string_view id) {
  for (std::size_t i = 0; i < 4; ++i) out.push_back(i < id.size() ? static_cast<std::uint8_t>(id[i]) : ' ');
}
}  // namespace

MidiTrackWriter& MidiTrackWriter::Delta(std::uint32_t delta) {
  AppendVarLen(bytes_, delta);
  return *this;
}

void MidiTrackWriter::Status(std::uint8_t status) {
  // running_ starts at 0, which is no channel status, so the first message always writes its
  // status byte.
  if (!runningStatus_ || status != running_) bytes_.push_back(status);
  running_ = status;
}

MidiTrackWriter& MidiTrackWriter::Channel(std::uint32_t delta, std::uint8_t status, std::uint8_t d1, std::uint8_t d2) {
  Delta(delta);
  Status(status);
  bytes_.push_back(d1);
  const std::uint8_t kind = status & 0xF0;
  // Program change and channel aftertouch carry one data byte; a second would be read as the next
  // delta time, so d2 is dropped.
  if (kind != 0xC0 && kind != 0xD0) bytes_.push_back(d2);
  return *this;
}

// The masks wrap out-of-range arguments (channel 16 becomes 0) and keep data bytes below 0x80,
// where they cannot pass for a status. Channel() itself does not mask.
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
  return *this;
}

MidiTrackWriter& MidiTrackWriter::Text(std::uint32_t delta, std::uint8_t type, std::string_view text) {
  return Meta(delta, type, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

MidiTrackWriter& MidiTrackWriter::Tempo(std::uint32_t delta, std::uint32_t us) {
  // Three bytes, high first: 500000 is 0x07A120, written 07 A1 20. Bits above the 24th are
  // dropped.
  const std::uint8_t d[3] = {static_cast<std::uint8_t>(us >> 16), static_cast<std::uint8_t>(us >> 8),
                             static_cast<std::uint8_t>(us)};
  return Meta(delta, 0x51, d);
}

// The denominator is passed as a power of two, so 6/8 is (6, 3).
MidiTrackWriter& MidiTrackWriter::TimeSignature(std::uint32_t delta, int numerator, int denominatorPower) {
  const std::uint8_t d[4] = {static_cast<std::uint8_t>(numerator), static_cast<std::uint8_t>(denominatorPower), 24, 8};
  return Meta(delta, 0x58, d);
}

MidiTrackWriter& MidiTrackWriter::Sysex(std::uint32_t delta, std::span<const std::uint8_t> data, bool escape) {
  Delta(delta);
  bytes_.push_back(escape ? 0xF7 : 0xF0);
  AppendVarLen(bytes_, static_cast<std::uint32_t>(data.size()));
  bytes_.insert(bytes_.end(), data.begin(), data.end());
  return *this;
}

MidiTrackWriter& MidiTrackWriter::EndOfTrack(std::uint32_t delta) { return Meta(delta, 0x2F, {}); }

// running_ is not updated here: a status byte inside these bytes does not count when the next
// channel message decides whether to omit its own.
MidiTrackWriter& MidiTrackWriter::Raw(std::span<const std::uint8_t> bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

// The high byte is the negated frame rate, whose set top bit marks SMPTE timing: 25 frames of 40
// ticks give 0xE7 and 0x28, so 0xE728.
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
  // Only a negative value means "not announced", so an announced count of 0 is written as 0.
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
  const std::uint32_t padded = dataSize + (dataSize & 1);
  AppendId(out, "RIFF");
  // Counts what follows this field: the form type (4), the data chunk's header (8) and the padded
  // body. For 33 bytes that is 4 + 8 + 34 = 46, while the data chunk still states 33.
  AppendLE32(out, 4 + 8 + padded);
  AppendId(out, "RMID");
  AppendId(out, "data");
  AppendLE32(out, dataSize);
  out.insert(out.end(), smf.begin(), smf.end());
  if (dataSize & 1) out.push_back(0);
  return out;
}
