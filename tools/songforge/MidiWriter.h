#pragma once
// A small Standard MIDI File writer. Events are collected with absolute tick times and encoded
// with delta times when the file is written, so the composer can add notes in any order.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace songforge {

// Appends `value` as a MIDI variable-length quantity (7 bits per byte, high bit = more follows).
// Values above 0x0FFFFFFF do not fit the format and are clamped to it.
void AppendVarLen(std::vector<uint8_t>& out, uint32_t value);

// One track chunk under construction.
class MidiTrack {
 public:
  explicit MidiTrack(std::string name);

  const std::string& Name() const { return name_; }

  // A note from `tick` lasting `length` ticks. Velocity 0 or a zero length adds nothing.
  void Note(uint32_t tick, uint32_t length, int channel, int key, int velocity);
  void ProgramChange(uint32_t tick, int channel, int program);
  void Controller(uint32_t tick, int channel, int controller, int value);
  void Tempo(uint32_t tick, uint32_t microsecondsPerQuarter);
  void TimeSignature(uint32_t tick, int numerator, int denominatorPower);
  void KeySignature(uint32_t tick, int sharps, bool minor);
  void Marker(uint32_t tick, std::string_view text);
  void Text(uint32_t tick, std::string_view text);

  // The track chunk ("MTrk", length, events, end of track). Notes that overlap an earlier note of
  // the same key on the same channel cut that earlier note short, since a note-off cannot say
  // which of two sounding notes it ends. The end-of-track event sits at the last event's tick.
  std::vector<uint8_t> Encode(bool runningStatus = true) const;

 private:
  struct Event {
    uint32_t tick;
    int rank;  // order among events of one tick: meta, set-up, note-off, note-on
    uint32_t seq;
    std::vector<uint8_t> bytes;
  };
  struct NoteSpan {
    uint32_t tick;
    uint32_t length;
    uint8_t channel;
    uint8_t key;
    uint8_t velocity;
  };
  void Add(uint32_t tick, int rank, std::vector<uint8_t> bytes);
  void Meta(uint32_t tick, uint8_t type, std::string_view data);

  std::string name_;
  std::vector<Event> events_;
  std::vector<NoteSpan> notes_;
  uint32_t seq_ = 0;
};

// A format 1 file (format 0 when there is one track) with `division` ticks per quarter note.
std::vector<uint8_t> WriteSmf(const std::vector<MidiTrack>& tracks, uint16_t division, bool runningStatus = true);

}  // namespace songforge
