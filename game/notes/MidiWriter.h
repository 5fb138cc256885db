#pragma once
// A small Standard MIDI File writer for tests, fixtures and benchmark corpora. It writes exactly the
// bytes asked for (running status on request, odd events through Raw), so it can also make the
// damaged files that turn up in the wild.
#include <cstdint>
#include <deque>
#include <span>
#include <string_view>
#include <vector>

class MidiTrackWriter {
 public:
  // With running status, a channel message repeating the previous status omits it; meta and sysex
  // events do not interrupt it (as most writers do).
  explicit MidiTrackWriter(bool runningStatus = true) : runningStatus_(runningStatus) {}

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
  std::uint8_t running_ = 0;
};

class MidiWriter {
 public:
  // `division`: ticks per quarter note, or SmpteDivision(...).
  MidiWriter(int format, std::uint16_t division) : format_(format), division_(division) {}
  static std::uint16_t SmpteDivision(int framesPerSecond, int ticksPerFrame);

  MidiTrackWriter& AddTrack(bool runningStatus = true) { return tracks_.emplace_back(runningStatus); }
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

void AppendVarLen(std::vector<std::uint8_t>& out, std::uint32_t value);
