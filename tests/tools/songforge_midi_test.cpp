// The composer's MIDI files as the note library writes them, and the catalog's checks, through
// the note library's reader, on files from outside.
#include <gtest/gtest.h>

#include "game/notes/MidiWriter.h"
#include "tests/tools/songforge_fixtures.h"
#include "tools/songforge/MidiSummary.h"

namespace {

TEST(SongforgeMidi, VariableLengthQuantities) {
  const std::pair<uint32_t, std::vector<uint8_t>> cases[] = {
      {0x00, {0x00}},
      {0x40, {0x40}},
      {0x7F, {0x7F}},
      {0x80, {0x81, 0x00}},
      {0x2000, {0xC0, 0x00}},
      {0x3FFF, {0xFF, 0x7F}},
      {0x4000, {0x81, 0x80, 0x00}},
      {0x1FFFFF, {0xFF, 0xFF, 0x7F}},
      {0x200000, {0x81, 0x80, 0x80, 0x00}},
      {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
      {0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},  // beyond the format: clamped
  };
  for (const auto& [value, bytes] : cases) {
    std::vector<uint8_t> out;
    AppendVarLen(out, value);
    EXPECT_EQ(out, bytes) << std::hex << value;
  }
}

TEST(SongforgeMidi, EncodesAFileByteForByte) {
  TimedMidiTrack conductor("T");
  conductor.Tempo(0, 500000);
  TimedMidiTrack notes("");
  notes.ProgramChange(0, 0, 5);
  notes.Note(0, 96, 0, 60, 100);
  notes.Note(96, 200, 0, 62, 90);
  const std::vector<uint8_t> expected = {
      'M',  'T',  'h',  'd',  0,    0,    0,    6,   0,    1,    0,    2,    0,    96,
      'M',  'T',  'r',  'k',  0,    0,    0,    16,  0x00, 0xFF, 0x03, 0x01, 'T',  // track name
      0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,                                    // tempo 500000
      0x00, 0xFF, 0x2F, 0x00, 'M',  'T',  'r',  'k', 0,    0,    0,    24,   0x00, 0xC0,
      0x05, 0x00, 0x90, 60,   100,  0x60, 0x80, 60,  64,  // the off comes before the next on at the same tick
      0x00, 0x90, 62,   90,   0x81, 0x48, 0x80, 62,  64,  // delta 200 as two bytes
      0x00, 0xFF, 0x2F, 0x00,
  };
  EXPECT_EQ(WriteSmf({conductor, notes}, 96), expected);
}

TEST(SongforgeMidi, RunningStatusAndOverlappingNotesOfOneKey) {
  TimedMidiTrack t("");
  t.Note(0, 480, 2, 64, 80);
  t.Note(240, 480, 2, 64, 90);  // starts while the first still sounds: the first ends here
  t.Note(240, 100, 2, 67, 70);
  const auto smf = songforge_test::ParseSmf(WriteSmf({t, TimedMidiTrack("")}, 480));
  const auto& n = smf.tracks[0].notes;
  ASSERT_EQ(n.size(), 3u);
  EXPECT_EQ(n[0].on, 0u);
  EXPECT_EQ(n[0].off, 240u);
  EXPECT_EQ(n[1].key == 64 ? n[1].off : n[2].off, 720u);
  // Three note-ons and three note-offs in 0x90/0x80 groups: running status saves status bytes.
  const auto bytes = WriteSmf({t}, 480, true);
  const auto plain = WriteSmf({t}, 480, false);
  EXPECT_LT(bytes.size(), plain.size());
  EXPECT_EQ(songforge_test::ParseSmf(bytes).tracks[0].notes.size(), 3u);

  // A meta event between two note-ons ends running status: the second states its status again.
  TimedMidiTrack m("");
  m.Note(0, 100, 0, 60, 100);
  m.Marker(5, "m");
  m.Note(10, 100, 0, 62, 100);
  const auto marked = WriteSmf({m}, 480);
  const std::vector<uint8_t> body = {0x00, 0x90, 60,   100, 0x05, 0xFF, 0x06, 0x01, 'm',  0x05, 0x90, 62,
                                     100,  0x5A, 0x80, 60,  64,   0x0A, 62,   64,   0x00, 0xFF, 0x2F, 0x00};
  ASSERT_EQ(marked.size(), 22u + body.size());
  EXPECT_EQ(std::vector<uint8_t>(marked.begin() + 22, marked.end()), body);
}

std::vector<uint8_t> SmallSong() {
  TimedMidiTrack conductor("Tiny");
  conductor.Tempo(0, 500000);     // 120 bpm
  conductor.Tempo(960, 1000000);  // 60 bpm from beat 3
  TimedMidiTrack part("Part");
  part.Note(0, 480, 0, 60, 100);
  part.Note(1440, 480, 0, 64, 100);  // ends at tick 1920: 1 s + 2 s
  part.Note(480, 240, 9, 38, 100);
  return WriteSmf({conductor, part}, 480);
}

TEST(SongforgeMidi, ReaderFollowsTheTempoMap) {
  songforge::MidiSummary s;
  std::string error;
  ASSERT_TRUE(songforge::ReadMidiSummary(SmallSong(), s, error)) << error;
  EXPECT_EQ(s.format, 1);
  EXPECT_EQ(s.trackCount, 2);
  EXPECT_EQ(s.noteCount, 3);
  EXPECT_EQ(s.lastNoteOffTick, 1920u);
  // Applying the first tempo to the whole song would give 2.0 here.
  EXPECT_DOUBLE_EQ(s.lastNoteOffSeconds, 3.0);
  EXPECT_DOUBLE_EQ(s.InitialBpm(), 120.0);
  EXPECT_TRUE(s.HasChannel(0));
  EXPECT_TRUE(s.HasChannel(9));
  EXPECT_FALSE(s.HasChannel(1));
  EXPECT_EQ(s.trackNames, (std::vector<std::string>{"Tiny", "Part"}));
}

TEST(SongforgeMidi, ReaderRefusesMalformedFilesWithAReason) {
  const std::vector<uint8_t> good = SmallSong();
  // Offsets follow the layout: the track count is at 10 and 11, the division at 12 and 13, the
  // first track's length at 18 to 21, and its events start at 22.
  auto with = [&](size_t at, uint8_t v) {
    auto b = good;
    b[at] = v;
    return b;
  };
  const std::pair<const char*, std::vector<uint8_t>> cases[] = {
      {"empty", {}},
      {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!'}},
      {"RIFF wave", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 0, 0}},
      {"header says 3 tracks", with(11, 3)},
      {"zero division",
       [&] {
         // 480 is 0x01E0, so both bytes hold set bits and both must be cleared.
         auto b = with(12, 0);
         b[13] = 0;
         return b;
       }()},
      {"track length past the end", with(21, 0xFF)},
      {"data byte without status", with(22 + 9, 0x40)},  // first event's status byte replaced
  };
  for (const auto& [what, bytes] : cases) {
    songforge::MidiSummary s;
    std::string error;
    EXPECT_FALSE(songforge::ReadMidiSummary(bytes, s, error)) << what;
    EXPECT_FALSE(error.empty()) << what;
  }
  // Cut anywhere, the file is refused, never misread.
  for (size_t len = 0; len < good.size(); ++len) {
    songforge::MidiSummary s;
    std::string error;
    // The loop stops one short of the full length, because the whole file is valid.
    EXPECT_FALSE(songforge::ReadMidiSummary(std::span(good.data(), len), s, error)) << "cut at " << len;
  }
}

}  // namespace
