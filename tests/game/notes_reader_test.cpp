// The note-file reader on files made by the project's writer, with the odd cases real files have.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/notes/AllNoteOns.h"
#include "game/notes/BinaryContentFile.h"
#include "game/notes/MidiWriter.h"
#include "game/notes/TempoMap.h"

namespace {

// The exact time sums and products in these tests are kept in 128-bit integers, so no intermediate
// value can wrap before it is divided back down. `__extension__` keeps GCC and Clang from warning
// about the non-standard type in pedantic builds.
__extension__ typedef unsigned __int128 U128;
using Bytes = std::vector<std::uint8_t>;

// Values come in the order AllNoteOns gives, which is time order across all tracks and not file
// order. NoteOnPitches walks the same list, so index i means the same note in both.
std::vector<double> NoteOnSeconds(const BinaryContentFile& f) {
  std::vector<double> out;
  for (const TimedNoteOn& n : AllNoteOns(f)) out.push_back(n.seconds);
  return out;
}

std::vector<int> NoteOnPitches(const BinaryContentFile& f) {
  std::vector<int> out;
  for (const TimedNoteOn& n : AllNoteOns(f)) out.push_back(n.note);
  return out;
}

// Matches a part of a warning, so a test can pin the words that matter without fixing the whole
// sentence.
bool AnyWarningContains(const BinaryContentFile& f, const std::string& part) {
  for (const std::string& w : f.Warnings()) {
    if (w.find(part) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

// The standard lets meta and sysex events cancel running status, yet files exist that carry it on.
// The writer is made to produce such a file, and the reader has to remember status 0x92 through a
// marker, a sysex and a lyric.
TEST(NotesReader, RunningStatusCarriesAcrossMetaAndSysexEvents) {
  MidiWriter w(0, 96);
  MidiTrackWriter& t = w.AddTrack(true);
  const std::uint8_t sysex[] = {0x43, 0x10, 0x4C, 0xF7};
  t.NoteOn(0, 2, 60, 100).Text(0, 0x06, "verse").NoteOn(48, 2, 60, 0);  // status omitted after the marker
  // Ticks so far: on at 0, release at 48, sysex at 48, second on at 96, release at 144. With the
  // marker, the lyric and the end of track that makes eight events, indexed 0 to 7 below.
  t.Sysex(0, sysex).NoteOn(48, 2, 64, 90).Text(0, 0x05, "la").NoteOn(48, 2, 64, 0).EndOfTrack();
  const Bytes bytes = w.Bytes();
  // Only the first note-on carries its status byte.
  int statuses = 0;
  for (std::uint8_t b : t.Bytes()) statuses += b == 0x92;
  // Guards the test itself: had the writer repeated the status byte, the checks below would pass
  // without any running status being read. No data byte in this track equals 0x92, so a plain
  // count is enough.
  ASSERT_EQ(statuses, 1);

  const BinaryContentFile f(bytes);
  ASSERT_TRUE(f.IsValid()) << f.Error();
  EXPECT_TRUE(f.Warnings().empty());
  const auto& ev = f.Tracks.at(0).midiEvents;
  ASSERT_EQ(ev.size(), 8u);
  EXPECT_EQ(ev[2].midiChannelEvent, MidiChannelEvent::Note_Off);  // velocity 0 reads as a release
  EXPECT_EQ(ev[2].channel, 2);
  EXPECT_EQ(ev[2].parameter1, 60);
  EXPECT_EQ(ev[3].midiChannelEvent, MidiChannelEvent::None);  // the sysex
  EXPECT_EQ(ev[3].midiMetaEvent, MidiMetaEvent::None);
  // The payload starts after the length and includes the closing 0xF7, which belongs to the sysex
  // data.
  EXPECT_EQ(Bytes(ev[3].Parameters.begin(), ev[3].Parameters.end()), Bytes(std::begin(sysex), std::end(sysex)));
  EXPECT_EQ(ev[4].midiChannelEvent, MidiChannelEvent::Note_On);
  EXPECT_EQ(ev[4].parameter1, 64);
  EXPECT_EQ(ev[4].parameter2, 90);
  EXPECT_EQ(ev[4].deltaTimeFromStart, 96u);
  // Four note-on messages were written, but the two with velocity 0 are releases and do not count
  // as notes played.
  EXPECT_EQ(f.Tracks[0].notesPlayed, 2u);
  EXPECT_EQ(f.Tracks[0].markerText, "verse");
  EXPECT_EQ(f.Tracks[0].lyricText, "la");
}

TEST(NotesReader, ATrackOfTwoByteEventsKeepsEveryOne) {
  // Program changes and channel pressure under running status take two bytes an event, more
  // events than a track of common ones holds for its size; notes follow them.
  Bytes body = {0x00, 0xC3, 0x05};
  // The status byte is left out, so each event is a delta and a program number. With the first one
  // above, that gives 3001 program changes, all at tick 0.
  for (int i = 0; i < 3000; ++i) body.insert(body.end(), {0x00, static_cast<std::uint8_t>(i % 128)});
  body.insert(body.end(), {0x00, 0xD3, 0x10});
  // Each event moves on by one tick and the 0xD3 event before them stands at tick 0, so pressure
  // event i lies at tick i, up to 2000.
  for (int i = 0; i < 2000; ++i) body.insert(body.end(), {0x01, static_cast<std::uint8_t>(i % 100)});
  body.insert(body.end(), {0x00, 0x93, 0x40, 0x40});
  // Velocity 0 under running status 0x93 makes these ten releases. They are 16 ticks apart, so the
  // last one falls at tick 2000 + 160.
  for (int i = 0; i < 10; ++i) body.insert(body.end(), {0x10, static_cast<std::uint8_t>(0x40 + i), 0x00});
  body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
  Bytes bytes = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k'};
  // The chunk length is big-endian. The body here is 3 + 6000 + 3 + 4000 + 4 + 30 + 4 = 10044
  // bytes, or 0x273C, so the four bytes written are 00 00 27 3C.
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(body.size() >> shift));
  bytes.insert(bytes.end(), body.begin(), body.end());

  const BinaryContentFile full(bytes);
  // The same bytes read in the other storage mode, where the events are asked for by track through
  // TrackEvents. Both ways must give the same list, so one loop checks them both.
  const BinaryContentFile lazy(bytes, BinaryContentFile::EventStorage::OnRequest);
  ASSERT_TRUE(full.IsValid()) << full.Error();
  for (const EventList& ev : {full.Tracks.at(0).midiEvents, lazy.TrackEvents(0)}) {
    // The size is asserted before any indexing. The layout is 0 to 3000 programs, 3001 to 5001
    // pressure, 5002 the note-on, 5003 to 5012 releases and 5013 the end of track.
    ASSERT_EQ(ev.size(), 1u + 3000 + 1 + 2000 + 1 + 10 + 1);
    for (std::size_t i = 0; i <= 3000; ++i) {
      ASSERT_EQ(ev[i].midiChannelEvent, MidiChannelEvent::Program_Change) << i;
      ASSERT_EQ(ev[i].parameter1, i == 0 ? 5 : (i - 1) % 128) << i;
      ASSERT_EQ(ev[i].channel, 3) << i;
    }
    for (std::size_t i = 0; i <= 2000; ++i) {
      ASSERT_EQ(ev[3001 + i].midiChannelEvent, MidiChannelEvent::Channel_Aftertouch) << i;
      ASSERT_EQ(ev[3001 + i].deltaTimeFromStart, i) << i;
    }
    EXPECT_EQ(ev[5002].midiChannelEvent, MidiChannelEvent::Note_On);
    EXPECT_EQ(ev[5012].midiChannelEvent, MidiChannelEvent::Note_Off);
    EXPECT_EQ(ev[5012].deltaTimeFromStart, 2000u + 160u);
    EXPECT_EQ(ev.back().midiMetaEvent, MidiMetaEvent::End_of_Track);
  }
  EXPECT_EQ(full.Tracks[0].notesPlayed, 1u);
  // Every program once, in the order first chosen: 5, then 0 to 127 without it.
  const std::vector<std::uint8_t>& programs = full.Tracks[0].programs;
  // 3001 program changes collapse to the 128 different values. Program 5 moved to the front shifts
  // 0 to 4 up by one place, and from index 6 on the position equals the program number again.
  ASSERT_EQ(programs.size(), 128u);
  EXPECT_EQ(programs[0], 5);
  EXPECT_EQ(programs[5], 4);
  EXPECT_EQ(programs[6], 6);
}

// Each meta event is written with its own length, and the reader must step over exactly that many
// bytes even when the kind is unknown or the data is malformed. One wrong step would shift every
// later event, so the note at the end proves that reading stayed aligned.
TEST(NotesReader, SysexEscapesAndEveryMetaKindAreSkippedByTheirLength) {
  struct MetaCase {
    std::uint8_t type;
    Bytes data;
    MidiMetaEvent kind;
  };
  // The order matters: event i of the track is checked against case i, and the first of the two
  // track names must be the one kept. Empty data, data longer than 127 bytes and a type byte above
  // 0x7F are the edge cases of the length and type fields.
  const std::vector<MetaCase> cases = {
      {0x00, {0, 7}, MidiMetaEvent::Sequence_Number},
      {0x01, {'h', 'i'}, MidiMetaEvent::Text_Event},
      {0x02, {'c'}, MidiMetaEvent::Copyright_Notice},
      {0x03, {'L', 'e', 'a', 'd'}, MidiMetaEvent::Sequence_Or_Track_Name},
      {0x03, {'S', 'e', 'c', 'o', 'n', 'd'}, MidiMetaEvent::Sequence_Or_Track_Name},
      {0x04, {'F'}, MidiMetaEvent::Instrument_Name},
      {0x05, {'l', 'a'}, MidiMetaEvent::Lyric_Text},
      {0x06, {'A'}, MidiMetaEvent::Marker_Text},
      {0x07, {'q'}, MidiMetaEvent::Cue_Point},
      {0x20, {0}, MidiMetaEvent::Midi_Channel_Prefix_Assignment},
      {0x51, {0x07, 0xA1, 0x20}, MidiMetaEvent::Tempo},
      {0x51, {0x03, 0x0D, 0x40, 0x00}, MidiMetaEvent::Tempo},  // odd length: not taken as a tempo
      {0x51, {}, MidiMetaEvent::Tempo},
      {0x54, {0x60, 0, 0, 0, 0}, MidiMetaEvent::Smpte_Offset},
      {0x58, {6, 3, 24, 8}, MidiMetaEvent::Time_Signature},
      {0x59, {0xFD, 0}, MidiMetaEvent::Key_Signature},
      {0x7F, {0x00, 0x00, 0x41, 1, 2, 3}, MidiMetaEvent::Sequencer_Specific_Event},
      {0x21, {0}, MidiMetaEvent::Unknown},
      {0x09, {'d', 'e', 'v'}, MidiMetaEvent::Unknown},
      {0x4B, Bytes(200, 0x7F), MidiMetaEvent::Unknown},  // long enough for a two-byte length
      {0x8F, {1, 2}, MidiMetaEvent::Unknown},
  };
  MidiWriter w(1, 480);
  MidiTrackWriter& t = w.AddTrack();
  for (const MetaCase& c : cases) t.Meta(0, c.type, c.data);
  const std::uint8_t start[] = {0x43, 0x12, 0x00};
  const std::uint8_t rest[] = {0x43, 0x12, 0x00, 0x07, 0xF7};
  // The first packet has no closing 0xF7, and the second goes on with it 10 ticks later under
  // status 0xF7 in place of 0xF0. Both carry a length, so the reader can skip them without looking
  // for an end byte.
  t.Sysex(0, start).Sysex(10, rest, /*escape=*/true);
  const std::uint8_t realtime[] = {0xF8};  // a clock byte that strays into a file
  // The delta is written by hand because Raw adds only the given bytes. The clock byte has neither
  // length nor data; a reader that took a length after it would swallow the start of the note.
  t.Delta(0).Raw(realtime);
  t.NoteOn(20, 0, 67, 80).NoteOff(480, 0, 67).EndOfTrack();

  const BinaryContentFile f(w.Bytes());
  ASSERT_TRUE(f.IsValid()) << f.Error();
  const BinaryContentTrack& track = f.Tracks.at(0);
  // The six events after the cases are the sysex, its continuation, the clock byte, note-on,
  // note-off and end of track, at offsets 0 to 5 from cases.size().
  ASSERT_EQ(track.midiEvents.size(), cases.size() + 6);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const BinaryContentEvent& e = track.midiEvents[i];
    EXPECT_EQ(e.midiMetaEvent, cases[i].kind);
    EXPECT_FALSE(e.isChannelEvent());
    // For a meta event parameter1 holds the type byte, kept whole even for 0x8F, so a caller can
    // still tell apart the kinds that map to Unknown.
    EXPECT_EQ(e.parameter1, cases[i].type);
    EXPECT_EQ(Bytes(e.Parameters.begin(), e.Parameters.end()), cases[i].data);
  }
  const auto& escape = track.midiEvents[cases.size() + 1];
  EXPECT_EQ(escape.status, 0xF7);
  EXPECT_EQ(escape.deltaTimeFromStart, 10u);
  EXPECT_EQ(track.midiEvents[cases.size() + 2].midiChannelEvent, MidiChannelEvent::Unknown);
  const auto& note = track.midiEvents[cases.size() + 3];
  EXPECT_EQ(note.midiChannelEvent, MidiChannelEvent::Note_On);
  EXPECT_EQ(note.parameter1, 67);
  // The continuation came 10 ticks in, the clock byte added 0, and the note's own delta is 20.
  EXPECT_EQ(note.deltaTimeFromStart, 30u);
  EXPECT_EQ(track.trackName, "Lead");      // the first name wins
  ASSERT_EQ(f.TempoChanges().size(), 1u);  // only the well-formed tempo
  // The three data bytes are one big-endian number: 0x07A120 = 500000 microseconds per quarter
  // note, which is 120 bpm.
  EXPECT_EQ(f.TempoChanges()[0].microsecondsPerQuarter, 500000u);
  ASSERT_EQ(f.TimeSignatures().size(), 1u);
  EXPECT_EQ(f.TimeSignatures()[0].numerator, 6);
  // The denominator is stored as a power of two, so 6 and 3 stand for 6/8 time.
  EXPECT_EQ(f.TimeSignatures()[0].denominatorPower, 3);
}

TEST(NotesReader, ChannelMessagesProgramsAndDataBytesWithTheTopBitSet) {
  MidiWriter w(0, 96);
  MidiTrackWriter& t = w.AddTrack(false);
  // Channel 9, counted from 0, is the percussion channel, so its program goes to drumPrograms.
  // Program 40 is chosen twice on channel 0 but must be listed once, which leaves 40 and 33 in
  // programs.
  t.Program(0, 0, 40).Program(0, 9, 16).Program(0, 0, 40).Program(0, 1, 33);
  t.Channel(0, 0xB0, 7, 100).Channel(0, 0xE0, 0, 64).Channel(0, 0xA0, 60, 10).Channel(0, 0xD0, 20);
  const std::uint8_t broken[] = {0x00, 0x90, 0xBC, 0xC0};  // note 0x3C, velocity 0x40, top bits set
  // The second data byte, 0xC0, looks like a program change status. The reader must still take it
  // as the velocity, or the good note that follows would be read from the wrong byte.
  t.Raw(broken).NoteOn(0, 0, 62, 70).EndOfTrack();
  const BinaryContentFile f(w.Bytes());
  ASSERT_TRUE(f.IsValid()) << f.Error();
  const BinaryContentTrack& track = f.Tracks.at(0);
  EXPECT_EQ(track.programs, (Bytes{40, 33}));
  EXPECT_EQ(track.drumPrograms, (Bytes{16}));
  const std::vector<MidiChannelEvent> kinds = {MidiChannelEvent::Program_Change,  MidiChannelEvent::Program_Change,
                                               MidiChannelEvent::Program_Change,  MidiChannelEvent::Program_Change,
                                               MidiChannelEvent::Controller,      MidiChannelEvent::Pitch_Bend,
                                               MidiChannelEvent::Note_Aftertouch, MidiChannelEvent::Channel_Aftertouch,
                                               MidiChannelEvent::Note_On,         MidiChannelEvent::Note_On};
  ASSERT_EQ(track.midiEvents.size(), kinds.size() + 1);
  for (std::size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(track.midiEvents[i].midiChannelEvent, kinds[i]) << i;
  // The low seven bits come first and the high seven second, so 0 and 64 give 64 * 128 = 8192, the
  // middle of the 14-bit range.
  EXPECT_EQ(track.midiEvents[5].parameter2, 64);  // pitch bend centre, high half
  // Only the top bit is dropped: 0xBC & 0x7F = 0x3C, and in the same way 0xC0 becomes 0x40. The
  // event is kept and a warning tells of it.
  EXPECT_EQ(track.midiEvents[8].parameter1, 0x3C);
  EXPECT_EQ(track.midiEvents[8].parameter2, 0x40);
  EXPECT_EQ(track.midiEvents[9].parameter1, 62);  // reading stays in step after the bad bytes
  EXPECT_TRUE(AnyWarningContains(f, "top bit set"));
}

TEST(NotesReader, HeaderFieldsOfEachFormatAndTiming) {
  // `ticks` is compared with deltaTicksPerQuarterNote in both timings. Under SMPTE timing that
  // field holds ticks per frame, and `fps` is 0 when the timing is by beats.
  struct Case {
    int format;
    std::uint16_t division;
    MidiFormat expected;
    MidiTimeFormat time;
    int ticks;
    int fps;
  };
  // The top bit of the division selects the timing, so 32767 is the largest value by beats. SMPTE
  // timing puts the negated frame rate in the high byte: 25 frames of 40 ticks are 0xE7 and 0x28.
  const Case cases[] = {
      {0, 96, MidiFormat::SingleTrack, MidiTimeFormat::TicksPerBeat, 96, 0},
      {1, 480, MidiFormat::MultiTrack, MidiTimeFormat::TicksPerBeat, 480, 0},
      {2, 32767, MidiFormat::MultiSong, MidiTimeFormat::TicksPerBeat, 32767, 0},
      {1, MidiWriter::SmpteDivision(25, 40), MidiFormat::MultiTrack, MidiTimeFormat::FamesPerSecond, 40, 25},
      {1, MidiWriter::SmpteDivision(29, 80), MidiFormat::MultiTrack, MidiTimeFormat::FamesPerSecond, 80, 29},
  };
  for (const Case& c : cases) {
    MidiWriter w(c.format, c.division);
    w.AddTrack().NoteOn(0, 0, 60, 1).EndOfTrack();
    const BinaryContentFile f(w.Bytes());
    ASSERT_TRUE(f.IsValid()) << f.Error();
    EXPECT_EQ(f.MidiHeader.MidiFormat, c.expected);
    EXPECT_EQ(f.MidiHeader.TimeFormat, c.time);
    EXPECT_EQ(f.MidiHeader.deltaTicksPerQuarterNote, c.ticks);
    EXPECT_EQ(f.MidiHeader.framesPerSecond, c.fps);
    EXPECT_EQ(f.MidiHeader.trackCount, 1);
  }
  BinaryContentHeader h;
  EXPECT_TRUE(h.setMidiFormat(2));
  EXPECT_EQ(h.MidiFormat, MidiFormat::MultiSong);
  // A refused format must leave the earlier one in place, so the header still says MultiSong after
  // the failed call.
  EXPECT_FALSE(h.setMidiFormat(3));
  EXPECT_EQ(h.MidiFormat, MidiFormat::MultiSong);
}

TEST(NotesReader, SmpteTimingCountsTicksAsFramesAndIgnoresTempo) {
  // 29 stands for 29.97 frames per second: 2997 ticks of 1/100 frame last 0.999999 s.
  MidiWriter w(1, MidiWriter::SmpteDivision(29, 100));
  // The tempo event is there to be ignored; if it took part in the timing, both notes would move.
  // The second note comes 300000 ticks, or 3000 frames, after the first, and at 1001/30000 s a
  // frame that is 100.1 s.
  w.AddTrack().Tempo(0, 250000).NoteOn(2997, 0, 60, 90).NoteOn(3000 * 100, 0, 62, 90).EndOfTrack();
  const BinaryContentFile f(w.Bytes());
  ASSERT_TRUE(f.IsValid()) << f.Error();
  const std::vector<double> s = NoteOnSeconds(f);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_DOUBLE_EQ(s[0], 0.999999);
  EXPECT_DOUBLE_EQ(s[1], 0.999999 + 3000.0 * 1001 / 30000);
  // Event 0 is the tempo change, so event 1 is the first note. The product is 44099.96, which
  // rounding to nearest would turn into 44100.
  EXPECT_EQ(f.Tracks[0].midiEvents[1].sampleTime, 44099u);  // 0.999999 s at 44100 Hz, rounded down
}

TEST(NotesReader, OneTempoMapForAllTracksInFormat1AndOnePerTrackInFormat2) {
  for (int format : {1, 2}) {
    SCOPED_TRACE(format);
    MidiWriter w(format, 100);
    // With 100 ticks to the quarter note and no tempo event in force, a tick lasts 5 ms, so these
    // notes fall at 0, 0.5 and 1.0 s unless another track's tempo applies.
    w.AddTrack().NoteOn(0, 0, 60, 90).NoteOn(100, 0, 62, 90).NoteOn(100, 0, 64, 90).EndOfTrack();
    w.AddTrack().Tempo(150, 1000000).NoteOn(50, 1, 40, 90).EndOfTrack();  // the change sits in track 2
    const BinaryContentFile f(w.Bytes());
    ASSERT_TRUE(f.IsValid()) << f.Error();
    std::vector<double> expected;
    if (format == 1) {
      // 120 bpm until tick 150, then 60 bpm: ticks 0, 100, 200(x2) -> 0, 0.5, 0.75 + 0.5.
      expected = {0.0, 0.5, 1.25, 1.25};
    } else {
      // Track 1 never changes tempo; track 2 is at 60 bpm from its tick 150.
      expected = {0.0, 0.5, 1.0, 0.75 + 0.5};
    }
    // Exact comparison of doubles works because all the expected times are sums of halves and
    // quarters, which binary floating point holds without rounding. The last two notes tie in
    // format 1 and would not show their order here, as only times are compared.
    EXPECT_EQ(NoteOnSeconds(f), expected);
  }
}

TEST(NotesReader, SampleTimesFollowTheMergedTempoMapWhicheverTrackHoldsTheChanges) {
  // Which track holds which tempo changes: the conductor only, a later track, both out of order.
  struct Layout {
    const char* name;
    std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> tempos;  // per track: (tick, tempo)
  };
  const std::vector<Layout> layouts = {
      {"conductor", {{{0, 400000}, {300, 250000}}, {}, {}}},
      {"last track", {{}, {}, {{0, 300000}, {200, 700000}}}},
      {"out of order", {{{500, 900000}}, {{100, 300000}}, {{100, 350000}, {700, 600000}}}},
      // A change that repeats the tempo in force, then a change at tick 0 in a later track.
      {"repeat then start", {{{0, 500000}, {300, 500000}}, {{0, 1000000}}, {}}},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    MidiWriter w(1, 120);
    // Tracks 0, 1 and 2 place a note every 50, 57 and 64 ticks, so most notes of one track fall
    // between those of the others and tempo changes land in the middle of gaps.
    for (std::size_t t = 0; t < layout.tempos.size(); ++t) {
      MidiTrackWriter& track = w.AddTrack();
      std::uint32_t now = 0;
      std::size_t next = 0;
      for (std::uint32_t tick = 0; tick < 1000; tick += 50 + static_cast<std::uint32_t>(t) * 7) {
        // Changes due at or before this tick are written ahead of the note, since events in a
        // track must be in tick order. For track 2 with a change at 200: the note at 192 is
        // followed by a tempo with delta 8, then a note with delta 56 at 256. Each track's last
        // note is at tick 950 or later, so no change is left unwritten.
        while (next < layout.tempos[t].size() && layout.tempos[t][next].first <= tick) {
          track.Tempo(layout.tempos[t][next].first - now, layout.tempos[t][next].second);
          now = layout.tempos[t][next++].first;
        }
        track.NoteOn(tick - now, static_cast<int>(t), 60, 90);
        now = tick;
      }
      track.EndOfTrack();
    }
    const BinaryContentFile f(w.Bytes());
    ASSERT_TRUE(f.IsValid()) << f.Error();
    // In format 1 all tracks share one tempo map, so the map asked for track 0 holds for the
    // events of every track.
    const TempoMap map = TempoMap::ForTrack(f, 0);
    for (const BinaryContentTrack& track : f.Tracks) {
      for (const BinaryContentEvent& e : track.midiEvents) {
        // The product is formed before the division, so the result is rounded down only once. In
        // the conductor layout tick 50 is 50 * 400000 = 20000000 units of 120000000 a second, or
        // sample 7350. Every event is checked, tempo changes and track ends included.
        const U128 exact = static_cast<U128>(map.UnitsAt(e.deltaTimeFromStart)) * 44100 / map.UnitsPerSecond();
        ASSERT_EQ(e.sampleTime, static_cast<std::uint32_t>(exact)) << e.deltaTimeFromStart;
      }
    }
  }
}

TEST(NotesReader, TimesStayExactThroughThousandsOfTempoChanges) {
  // Tempi that share no factor with the division make any floating-point running sum drift.
  MidiWriter w(1, 7);
  MidiTrackWriter& t = w.AddTrack();
  U128 exact = 0;  // µs * 7
  std::uint32_t tempo = 500000;
  std::uint32_t seed = 12345;
  for (int i = 0; i < 5000; ++i) {
    // A small generator with a fixed seed, relying on unsigned wrap-around, so the same file is
    // built on every run and platform.
    seed = seed * 1103515245u + 12345u;
    const std::uint32_t delta = 1 + (seed >> 8) % 13;
    t.NoteOn(delta, 0, 60 + i % 12, 80);
    // The ticks before this note passed at the old tempo, so the sum must be taken before a new
    // tempo is drawn. The new one is written at delta 0 after the note and counts only from this
    // tick on.
    exact += static_cast<U128>(delta) * tempo;
    tempo = 200001 + (seed >> 4) % 900007;
    t.Tempo(0, tempo);
  }
  t.EndOfTrack();
  const BinaryContentFile f(w.Bytes());
  ASSERT_TRUE(f.IsValid()) << f.Error();
  const TempoMap map = TempoMap::ForTrack(f, 0);
  // The last tempo change sits on the last note's tick and adds no time, so the track's total must
  // equal the sum exactly, with no tolerance.
  EXPECT_EQ(map.UnitsAt(f.Tracks[0].totalTime), static_cast<std::uint64_t>(exact));
  const std::vector<double> s = NoteOnSeconds(f);
  ASSERT_EQ(s.size(), 5000u);
  // A second is 7 * 1000000 units. Whole seconds and remainder are converted apart, so the only
  // roundings are one division and one addition. The comparison below is for equality, so a change
  // to how the seconds are computed can fail here by the last bit.
  const double whole = static_cast<double>(static_cast<std::uint64_t>(exact / 7000000));
  const double rest = static_cast<double>(static_cast<std::uint64_t>(exact % 7000000)) / 7000000.0;
  EXPECT_EQ(s.back(), whole + rest);
}

TEST(NotesReader, ForeignChunksRiffWrapperAndTrailingBytes) {
  MidiWriter w(1, 96);
  const std::uint8_t junk[] = {1, 2, 3, 4, 5};
  // An unknown chunk in front of the tracks has to be skipped by its stated length, and it must
  // not be counted as a track or reported.
  w.AddChunk("XFIH", junk);
  w.AddTrack().NoteOn(0, 0, 60, 90).EndOfTrack();
  w.AddTrack().NoteOn(96, 0, 64, 90);  // no end of track
  Bytes smf = w.Bytes();
  // Six bytes are fewer than the eight of a chunk header, so they cannot be the start of another
  // chunk and the reader should pass over them quietly.
  smf.insert(smf.end(), {0, 0, 0, 0, 0, 0xFF});  // trailing padding
  for (const Bytes& bytes : {smf, MidiWriter::WrapRmid(smf)}) {
    const BinaryContentFile f(bytes);
    ASSERT_TRUE(f.IsValid()) << f.Error();
    // The streamed text is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(f.Warnings().empty()) << f.Warnings().front();
    EXPECT_EQ(NoteOnPitches(f), (std::vector<int>{60, 64}));
    EXPECT_EQ(NoteOnSeconds(f), (std::vector<double>{0.0, 0.5}));
  }
}

TEST(NotesReader, ATrackCutShortKeepsWhatWasReadAndSaysWhere) {
  MidiWriter w(1, 96);
  w.AddTrack().NoteOn(0, 0, 60, 90).NoteOn(96, 0, 62, 90).NoteOn(96, 0, 64, 90).EndOfTrack();
  const Bytes whole = w.Bytes();
  // Header 14 bytes, track header 8; events: 00 90 3C 5A | 60 3E 5A | 60 40 5A | 00 FF 2F 00.
  Bytes cut(whole.begin(), whole.begin() + 14 + 8 + 4 + 3 + 2);  // inside the third note
  const BinaryContentFile f(cut);
  ASSERT_TRUE(f.IsValid()) << f.Error();
  // The third note still has its delta and pitch but lacks the velocity byte, so it is dropped
  // whole and not guessed.
  EXPECT_EQ(NoteOnPitches(f), (std::vector<int>{60, 62}));
  // The full track is 4 + 3 + 3 + 4 = 14 bytes, and the cut leaves 4 + 3 + 2 = 9. The second
  // message points at the start of the unfinished event: 14 + 8 + 4 + 3 = 29.
  EXPECT_TRUE(AnyWarningContains(f, "track 1 at byte 14 states 14 bytes, the file holds 9"));
  EXPECT_TRUE(AnyWarningContains(f, "track 1 is cut short at byte 29"));
}

// Every note-on of a file stably sorted by its exact time: what AllNoteOns must give.
std::vector<TimedNoteOn> NoteOnsSortedPlainly(const std::vector<std::uint8_t>& bytes) {
  std::vector<TimedNoteOn> expected;
  // Reads all tracks up front whatever storage the caller is testing, so the reference does not
  // depend on the on-request path.
  const BinaryContentFile whole(bytes);
  for (std::size_t t = 0; t < whole.Tracks.size(); ++t) {
    // One map for each track, because in format 2 every track follows its own tempo changes. The
    // units stay comparable between tracks, as the division is the same for the whole file.
    const TempoMap map = TempoMap::ForTrack(whole, t);
    for (const BinaryContentEvent& e : whole.Tracks[t].midiEvents) {
      if (e.midiChannelEvent != MidiChannelEvent::Note_On) continue;
      TimedNoteOn n;
      n.units = map.UnitsAt(e.deltaTimeFromStart);
      n.seconds = map.UnitsToSeconds(n.units);
      n.track = static_cast<std::uint32_t>(t);
      n.note = e.parameter1;
      n.velocity = e.parameter2;
      n.channel = e.channel;
      expected.push_back(n);
    }
  }
  // Notes were added track by track and in file order, and the stable sort keeps that order among
  // equal units. A plain sort would leave the order of ties open and make the reference useless
  // for them.
  std::stable_sort(expected.begin(), expected.end(),
                   [](const TimedNoteOn& a, const TimedNoteOn& b) { return a.units < b.units; });
  return expected;
}

TEST(NotesReader, NoteOnsOfEveryTrackComeInTimeOrderTiesInTrackOrder) {
  // Tracks that interleave note by note, share ticks (chords across tracks), hold long stretches
  // alone, and change tempo; read whole and on request, with two, an odd number and many tracks.
  // The reference is every note-on stably sorted by its exact time.
  for (const auto& [format, tracks] :
       {std::pair{1, 2}, std::pair{1, 5}, std::pair{1, 9}, std::pair{2, 5}, std::pair{2, 9}}) {
    for (auto storage : {BinaryContentFile::EventStorage::AllTracks, BinaryContentFile::EventStorage::OnRequest}) {
      SCOPED_TRACE(std::to_string(format) + " with " + std::to_string(tracks) + " tracks" +
                   (storage == BinaryContentFile::EventStorage::AllTracks ? " all" : " on request"));
      MidiWriter w(format, 96);
      std::uint32_t seed = 99;
      for (int t = 0; t < tracks; ++t) {
        MidiTrackWriter& track = w.AddTrack();
        // Two changes on one tick, so the merge also meets a tempo that lasts for no time. In
        // format 1 they bend the times of all tracks, in format 2 those of this track alone.
        if (t == 1) track.Tempo(300, 350000).Tempo(0, 420000);
        const std::uint32_t step = t < 3 ? 24 : 24 * static_cast<std::uint32_t>(t);  // three tracks in step
        // The late start leaves one track with a long run of notes after shorter ones have ended.
        // With two tracks this one also holds the tempo changes.
        std::uint32_t pending = t == tracks - 1 ? 5000 : 0;  // the last track starts late, alone
        for (int i = 0; i < 60; ++i) {
          seed = seed * 1103515245u + 12345u;
          // The top five bits give a pitch from 40 to 71. The velocity runs from 1 to 120 and must
          // not reach 0, which would turn the note into a release and upset the count of 60 a
          // track.
          track.NoteOn(pending, t % 16, 40 + static_cast<int>(seed >> 27), 1 + static_cast<int>((seed >> 8) % 120));
          track.NoteOn(step / 2, t % 16, 40 + static_cast<int>(seed >> 27), 0);  // its release
          // The rest of the step, sometimes with a pause of 96 ticks. That is four steps of 24, so
          // tracks that started on the same grid can meet on one tick again after a pause.
          pending = step - step / 2 + (seed % 7 == 0 ? 96 : 0);
        }
        track.EndOfTrack();
      }
      const BinaryContentFile f(w.Bytes(), storage);
      ASSERT_TRUE(f.IsValid()) << f.Error();
      const std::vector<TimedNoteOn> expected = NoteOnsSortedPlainly(w.Bytes());
      const std::vector<TimedNoteOn> got = AllNoteOns(f);
      ASSERT_EQ(got.size(), expected.size());
      // Checks the reference as well: if both sides lost the same notes, comparing them with each
      // other would not show it.
      ASSERT_EQ(got.size(), static_cast<std::size_t>(tracks) * 60u);
      for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].units, expected[i].units) << i;
        ASSERT_EQ(got[i].track, expected[i].track) << i;
        ASSERT_EQ(got[i].note, expected[i].note) << i;
        ASSERT_EQ(got[i].velocity, expected[i].velocity) << i;
        ASSERT_EQ(got[i].seconds, expected[i].seconds) << i;
      }
    }
  }
}

TEST(NotesReader, TinyTracksCrowdedOnFewTicksMergeInTimeOrder) {
  // Tracks of zero to six notes on three ticks: nearly every note ties with another track's, and
  // runs end at every place in the merge, odd and even totals alike.
  std::uint32_t seed = 7;
  // Draws a number from 0 to n - 1. The upper bits are used because the low bits of such a
  // generator repeat after a few steps.
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int round = 0; round < 300; ++round) {
    MidiWriter w(1, 96);
    const int tracks = 2 + static_cast<int>(next(4));
    for (int t = 0; t < tracks; ++t) {
      MidiTrackWriter& track = w.AddTrack();
      const int notes = static_cast<int>(next(7));
      // The pitch is the note's place in its track, so a swap of two tied notes within one track
      // shows up in the comparison. The order in which the two draws of this call run is up to the
      // compiler, but both sides read the same writer's bytes, so the test does not depend on it.
      for (int i = 0; i < notes; ++i) track.NoteOn(next(2), t, 60 + i, 1 + static_cast<int>(next(100)));
      track.EndOfTrack();
    }
    const std::vector<TimedNoteOn> expected = NoteOnsSortedPlainly(w.Bytes());
    const std::vector<TimedNoteOn> got = AllNoteOns(BinaryContentFile(w.Bytes()));
    ASSERT_EQ(got.size(), expected.size()) << "round " << round;
    for (std::size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(got[i].units, expected[i].units) << "round " << round << ", note " << i;
      ASSERT_EQ(got[i].track, expected[i].track) << "round " << round << ", note " << i;
      ASSERT_EQ(got[i].note, expected[i].note) << "round " << round << ", note " << i;
    }
  }
}

TEST(NotesReader, HundredsOfTracksMergeInTimeOrder) {
  // Later tracks play earlier, so the merge has to turn the file order around: tracks 0 and 1 play
  // at tick 149, tracks 298 and 299 at tick 0.
  MidiWriter w(1, 96);
  for (int i = 0; i < 300; ++i) {
    // Track i plays at tick (299 - i) / 2: pairs of tracks share a tick.
    w.AddTrack().NoteOn(static_cast<std::uint32_t>((299 - i) / 2), 0, i % 128, 90).NoteOff(10, 0, i % 128).EndOfTrack();
  }
  BinaryContentFile f(w.Bytes());
  ASSERT_TRUE(f.IsValid()) << f.Error();
  ASSERT_EQ(f.Tracks.size(), 300u);
  f.CombineTracks();
  const auto& merged = f.CombinedTrack.midiEvents;
  // Three events for each of the 300 tracks: on, off and end of track. The merged track keeps
  // every end-of-track event.
  ASSERT_EQ(merged.size(), 900u);
  EXPECT_EQ(f.CombinedTrack.notesPlayed, 300u);
  std::uint64_t previous = 0;
  for (const BinaryContentEvent& e : merged) {
    ASSERT_GE(e.deltaTimeFromStart, previous);
    // Deltas must be counted anew from the event before in the merged order. The check above comes
    // first, as a step back in time would wrap this unsigned difference.
    EXPECT_EQ(e.deltaTime, e.deltaTimeFromStart - previous);
    previous = e.deltaTimeFromStart;
  }
  // At tick 0 tracks 298 and 299 both start: the earlier track comes first.
  EXPECT_EQ(merged[0].parameter1, 298 % 128);
  EXPECT_EQ(merged[1].parameter1, 299 % 128);

  // The last argument picks the source: false gives the merged order, true goes through the tracks
  // as they stand in the file. Track 298 is first in one and track 0 in the other, which also
  // shows that merging left the tracks intact.
  const auto ons = f.getAllMidiEventsofType(MidiChannelEvent::Note_On, MidiMetaEvent::None, false);
  ASSERT_EQ(ons.size(), 300u);
  EXPECT_EQ(ons.front().parameter1, 298 % 128);
  const auto original = f.getAllMidiEventsofType(MidiChannelEvent::Note_On, MidiMetaEvent::None, true);
  ASSERT_EQ(original.size(), 300u);
  EXPECT_EQ(original.front().parameter1, 0);  // track order
  EXPECT_EQ(f.getAllMidiEventsofType(MidiChannelEvent::None, MidiMetaEvent::End_of_Track, true).size(), 300u);
}

TEST(NotesReader, WarningsAreBounded) {
  MidiWriter w(1, 96);
  const std::uint8_t bad[] = {0x00, 0x90, 0xBC, 0xC0};
  for (int i = 0; i < 100; ++i) w.AddTrack().Raw(bad).EndOfTrack();
  const BinaryContentFile f(w.Bytes());
  ASSERT_TRUE(f.IsValid());
  // The extra entry is the closing line that counts what was left out. Each track has one bad
  // event, and 84 of the 100 are only counted, so 16 are told in full.
  ASSERT_EQ(f.Warnings().size(), BinaryContentFile::kMaxWarnings + 1);
  EXPECT_EQ(f.Warnings().back(), "and 84 more problems");
}

TEST(NotesReader, UnreadableFilesSayWhatAndWhere) {
  // Takes everything after the four signature bytes: length, format, track count and division. In
  // the finished file these start at bytes 4, 8, 10 and 12, the places the messages below refer
  // to.
  auto header = [](Bytes h) {
    // Sized first, then filled: GCC 12 misreads an insert at the end of a 4-byte vector as a
    // write out of its bounds when optimising with ThreadSanitizer.
    Bytes b(4 + h.size());
    std::copy_n("MThd", 4, b.begin());
    std::copy(h.begin(), h.end(), b.begin() + 4);
    return b;
  };
  // The smallest complete track, holding just an end of track. With it added, the header field
  // under test is the only reason left for a file to be refused.
  const Bytes track = {'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0};
  auto withTrack = [&](Bytes b) {
    b.insert(b.end(), track.begin(), track.end());
    return b;
  };
  struct Case {
    Bytes bytes;
    std::string error;
  };
  // The texts are compared whole, so a change of wording must be made here too. In the first
  // signature case the fourth byte is 4, which cannot be printed and shows as '?'. In the last
  // case six bytes of a track chunk are too few for its header, so it does not count as a track.
  const std::vector<Case> cases = {
      {{}, "not a MIDI file: it is empty"},
      {{'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0}, "not a MIDI file: no 'MThd' header chunk (the file starts with 'ID3?')"},
      {{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, "not a MIDI file: a RIFF file of type 'WAVE'"},
      {{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'R', 'M', 'I', 'D', 'L', 'I', 'S', 'T', 0, 0, 0, 0},
       "not a MIDI file: an RMID file without a data chunk"},
      {header({0, 0}), "the header chunk is cut short at byte 4"},
      {header({0, 0, 0, 4, 0, 1, 0, 1}), "the header chunk at byte 0 is 4 bytes long, 6 expected"},
      {header({0, 0, 0, 6, 0, 1, 0}), "the header chunk is cut short at byte 11"},
      {withTrack(header({0, 0, 0, 6, 0, 3, 0, 1, 0, 96})), "unknown MIDI format 3 at byte 8"},
      {withTrack(header({0, 0, 0, 6, 0, 1, 0, 1, 0, 0})), "the header gives 0 ticks per quarter note at byte 12"},
      {withTrack(header({0, 0, 0, 6, 0, 1, 0, 1, 0xE7, 0})),
       "the header gives SMPTE timing with 0 ticks per frame at byte 12"},
      {header({0, 0, 0, 6, 0, 1, 0, 2, 0, 96}), "the file holds no track chunk (its header announces 2)"},
      {header({0, 0, 0, 6, 0, 1, 0, 0, 0, 96, 'M', 'T', 'r', 'k', 0, 0}),
       "the file holds no track chunk (its header announces 0)"},
  };
  for (const Case& c : cases) {
    const BinaryContentFile f(c.bytes);
    EXPECT_FALSE(f.IsValid());
    EXPECT_EQ(f.Error(), c.error);
    // A refused file must not leave half-read tracks behind for a caller that forgets to ask
    // IsValid.
    EXPECT_TRUE(f.Tracks.empty());
  }
  // A header that announces no track still gets its tracks read.
  const BinaryContentFile zero(withTrack(header({0, 0, 0, 6, 0, 1, 0, 0, 0, 96})));
  EXPECT_TRUE(zero.IsValid()) << zero.Error();
  EXPECT_EQ(zero.Tracks.size(), 1u);
  EXPECT_TRUE(AnyWarningContains(zero, "the header announces 0 tracks, the file holds 1"));

  // One byte over 64 * 1024 * 1024 = 67108864. The content is all zeros and has no signature
  // either, so getting this message shows that the size is checked before anything is read.
  const BinaryContentFile huge(Bytes(BinaryContentFile::kMaxFileBytes + 1, 0));
  EXPECT_EQ(huge.Error(), "the file is too large: 67108865 bytes, a note file may have at most 64 MiB");
}
