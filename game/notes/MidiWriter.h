#pragma once
// The Standard MIDI File writer, in two layers:
// - MidiTrackWriter and MidiWriter write exactly the bytes asked for, event after event (running
//   status on request, odd events through Raw), so tests can also make the damaged files that turn
//   up in the wild;
// - TimedMidiTrack takes events at absolute ticks in any order, notes with their lengths, as a
//   composer adds them, and writes them in time order through the first layer (WriteSmf).
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class MidiTrackWriter {
 public:
  // With running status, a channel message repeating the previous status omits it. Meta and sysex
  // events leave it in force, as many writers do, unless `metaEndsRunningStatus` (as the file
  // format asks).
  explicit MidiTrackWriter(bool runningStatus = true, bool metaEndsRunningStatus = false)
      : runningStatus_(runningStatus), metaEnds_(metaEndsRunningStatus) {}

  MidiTrackWriter& Channel(std::uint32_t delta, std::uint8_t status, std::uint8_t d1, std::uint8_t d2 = 0);
  MidiTrackWriter& NoteOn(std::uint32_t delta, int channel, int note, int velocity);
  // A real note-off (0x8n); use NoteOn with velocity 0 for the other kind.
  MidiTrackWriter& NoteOff(std::uint32_t delta, int channel, int note, int velocity = 64);
  MidiTrackWriter& Program(std::uint32_t delta, int channel, int program);
  MidiTrackWriter& Meta(std::uint32_t delta, std::uint8_t type, std::span<const std::uint8_t> data);
  MidiTrackWriter& Text(std::uint32_t delta, std::uint8_t type, std::string_view text);
  MidiTrackWriter& Tempo(std::uint32_t delta, std::uint32_t microsecondsPerQuarter);
  MidiTrackWriter& TimeSignature(std::uint32_t delta, int numerator, int denominatorPower);
  MidiTrackWriter& Sysex(std::uint32_t delta, std::span<const std::uint8_t> data, bool escape = false);
  MidiTrackWriter& EndOfTrack(std::uint32_t delta = 0);
  // Bytes appended as they are (no delta time).
  MidiTrackWriter& Raw(std::span<const std::uint8_t> bytes);
  MidiTrackWriter& Delta(std::uint32_t delta);

  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  void Status(std::uint8_t status);
  std::vector<std::uint8_t> bytes_;
  bool runningStatus_;
  bool metaEnds_;
  std::uint8_t running_ = 0;
};

class MidiWriter {
 public:
  // `division`: ticks per quarter note, or SmpteDivision(...).
  MidiWriter(int format, std::uint16_t division) : format_(format), division_(division) {}
  static std::uint16_t SmpteDivision(int framesPerSecond, int ticksPerFrame);

  MidiTrackWriter& AddTrack(bool runningStatus = true, bool metaEndsRunningStatus = false) {
    return tracks_.emplace_back(runningStatus, metaEndsRunningStatus);
  }
  // Track count written in the header (defaults to the tracks added).
  void AnnounceTracks(int count) { announced_ = count; }
  // A chunk of another kind, written before the tracks.
  void AddChunk(std::string_view id, std::span<const std::uint8_t> body);

  std::vector<std::uint8_t> Bytes() const;
  // The same file inside a RIFF RMID wrapper.
  static std::vector<std::uint8_t> WrapRmid(std::span<const std::uint8_t> smf);

 private:
  int format_;
  std::uint16_t division_;
  int announced_ = -1;
  std::deque<MidiTrackWriter> tracks_;
  std::vector<std::uint8_t> extra_;
};

// A track built from events at absolute ticks, added in any order. Written in time order; at one
// tick meta events come first, then set-up messages (programs, controllers), note-offs, note-ons,
// each kind in the order added. Values out of range are clamped (channels 0..15, data 0..127).
class TimedMidiTrack {
 public:
  // A non-empty name becomes the track-name event at tick 0.
  explicit TimedMidiTrack(std::string name);

  const std::string& Name() const { return name_; }

  // A note from `tick` lasting `length` ticks. Velocity 0 or a zero length adds nothing.
  void Note(std::uint32_t tick, std::uint32_t length, int channel, int key, int velocity);
  void ProgramChange(std::uint32_t tick, int channel, int program);
  void Controller(std::uint32_t tick, int channel, int controller, int value);
  void Tempo(std::uint32_t tick, std::uint32_t microsecondsPerQuarter);
  void TimeSignature(std::uint32_t tick, int numerator, int denominatorPower);
  void KeySignature(std::uint32_t tick, int sharps, bool minor);
  void Marker(std::uint32_t tick, std::string_view text);
  void Text(std::uint32_t tick, std::string_view text);

  // Writes the events, then the end of track at the last event's tick. A note that a later note
  // of the same key and channel starts over is cut short there, since a note-off cannot say which
  // of two sounding notes it ends. Meta events end running status.
  void WriteTo(MidiTrackWriter& out) const;

 private:
  struct Event {
    std::uint32_t tick;
    int rank;  // order among events of one tick: meta, set-up, note-off, note-on
    std::uint32_t seq;
    std::uint8_t status;  // 0xFF for meta events
    std::uint8_t d1;      // the meta type for meta events
    std::uint8_t d2;
    std::string data;  // of a meta event
  };
  struct NoteSpan {
    std::uint32_t tick;
    std::uint32_t length;
    std::uint8_t channel;
    std::uint8_t key;
    std::uint8_t velocity;
  };
  void Add(std::uint32_t tick, int rank, std::uint8_t status, std::uint8_t d1, std::uint8_t d2 = 0,
           std::string_view data = {});

  std::string name_;
  std::vector<Event> events_;
  std::vector<NoteSpan> notes_;
  std::uint32_t seq_ = 0;
};

// A format 1 file (format 0 when there is one track) with `division` ticks per quarter note.
std::vector<std::uint8_t> WriteSmf(const std::vector<TimedMidiTrack>& tracks, std::uint16_t division,
                                   bool runningStatus = true);

// `value` as a variable-length quantity (7 bits a byte, the high bit set on all but the last).
// Values above 0x0FFFFFFF do not fit the format and are clamped to it.
void AppendVarLen(std::vector<std::uint8_t>& out, std::uint32_t value);
