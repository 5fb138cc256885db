#pragma once
// One event of a note file's track, as read.
#include <cstddef>
#include <cstdint>
#include <span>

#include "game/notes/MidiEnums.h"

// A read-only run of bytes inside a note file. Like std::span, but with a 32-bit size: on a 64-bit
// machine an event is then 40 bytes instead of 48 (a file of a few MB holds a million events).
class ByteView {
 public:
  ByteView() = default;
  ByteView(const std::uint8_t* data, std::size_t size) : data_(data), size_(static_cast<std::uint32_t>(size)) {}
  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const std::uint8_t* begin() const { return data_; }
  const std::uint8_t* end() const { return data_ + size_; }
  std::uint8_t operator[](std::size_t i) const { return data_[i]; }
  operator std::span<const std::uint8_t>() const { return {data_, size_}; }

 private:
  const std::uint8_t* data_ = nullptr;
  std::uint32_t size_ = 0;
};

struct BinaryContentEvent {
  // Time from the start of the song in audio samples at kSampleRate, through the file's tempo map;
  // saturates at the largest 32-bit value (27 hours).
  std::uint32_t sampleTime = 0;
  // Ticks since the previous event of the same track (saturated to 32 bits), and since the start.
  std::uint32_t deltaTime = 0;
  std::uint64_t deltaTimeFromStart = 0;
  // Exactly one of the two is not None for a channel or meta event; both are None for sysex data.
  MidiMetaEvent midiMetaEvent = MidiMetaEvent::None;
  MidiChannelEvent midiChannelEvent = MidiChannelEvent::None;
  // The data bytes of a meta or sysex event (empty for channel events, which use parameter1/2).
  // A view into the bytes held by the BinaryContentFile the event was read from: valid while that
  // file (or a copy of it) lives.
  ByteView Parameters;
  // Channel events: the two data bytes (7 bits each; note and velocity, controller and value, the
  // low and high halves of a pitch bend). Meta events: parameter1 is the raw meta type byte.
  std::uint8_t parameter1 = 0;
  std::uint8_t parameter2 = 0;
  // 0..15 for channel events.
  std::uint8_t channel = 0;
  // The raw status byte (0xF0/0xF7 for sysex, 0xFF for meta events).
  std::uint8_t status = 0;

  static constexpr std::uint32_t kSampleRate = 44100;

  bool isChannelEvent() const { return midiChannelEvent != MidiChannelEvent::None; }
};

// A note-on or note-off of a track, as compact as timing notes needs (16 bytes). The reader keeps
// these for every track beside the events, or instead of them: the note generator needs nothing else.
struct NoteEvent {
  std::uint64_t tick;     // ticks since the start of the track
  std::uint8_t note;      // 0..127
  std::uint8_t velocity;  // the second data byte
  std::uint8_t status;    // 0x8n (note-off) or 0x9n (note-on) for channel n
  bool on;                // a note-on with a velocity above 0; anything else releases the note
  std::uint32_t track;    // index of the track in the file
  std::uint8_t channel() const { return status & 0x0F; }
};
