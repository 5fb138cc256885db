// A note file read with its events on request (what the note generator does) must learn exactly what
// a full read learns, and give exactly the same events, notes and note-ons when asked for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/BuildPaths.h"
#include "game/notes/AllNoteOns.h"
#include "game/notes/BinaryContentFile.h"
#include "game/notes/ContentNoteGenerator.h"
#include "game/notes/MidiWriter.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadFixture(const std::string& name) {
  std::ifstream in(std::string(TILTRUN_SOURCE_DIR) + "/tests/fixtures/midi/" + name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Where a view points inside its file, so that views into two copies of the same bytes compare.
std::ptrdiff_t Offset(const BinaryContentFile& f, const ByteView& v) {
  return v.empty() ? -1 : v.data() - f.Bytes().data();
}

void ExpectSameEvents(const BinaryContentFile& fa, const EventList& a, const BinaryContentFile& fb,
                      const EventList& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a[i].sampleTime, b[i].sampleTime);
    EXPECT_EQ(a[i].deltaTime, b[i].deltaTime);
    EXPECT_EQ(a[i].deltaTimeFromStart, b[i].deltaTimeFromStart);
    EXPECT_EQ(a[i].midiMetaEvent, b[i].midiMetaEvent);
    EXPECT_EQ(a[i].midiChannelEvent, b[i].midiChannelEvent);
    EXPECT_EQ(a[i].Parameters.size(), b[i].Parameters.size());
    EXPECT_EQ(Offset(fa, a[i].Parameters), Offset(fb, b[i].Parameters));
    EXPECT_EQ(a[i].parameter1, b[i].parameter1);
    EXPECT_EQ(a[i].parameter2, b[i].parameter2);
    EXPECT_EQ(a[i].channel, b[i].channel);
    EXPECT_EQ(a[i].status, b[i].status);
  }
}

// A track's compact note events are exactly its note-on and note-off events, in order, and its
// note-ons exactly the sounding ones among them; each names its track.
void ExpectNoteEventsOf(const EventList& events, const BinaryContentFile& file, std::size_t track) {
  const std::span<const NoteEvent> notes = file.NoteEvents(track);
  const std::span<const NoteEvent> ons = file.NoteOns(track);
  std::size_t i = 0;
  std::size_t k = 0;
  for (const BinaryContentEvent& ev : events) {
    if (ev.midiChannelEvent != MidiChannelEvent::Note_On && ev.midiChannelEvent != MidiChannelEvent::Note_Off) continue;
    ASSERT_LT(i, notes.size());
    SCOPED_TRACE("note event " + std::to_string(i));
    EXPECT_EQ(notes[i].tick, ev.deltaTimeFromStart);
    EXPECT_EQ(notes[i].note, ev.parameter1);
    EXPECT_EQ(notes[i].velocity, ev.parameter2);
    EXPECT_EQ(notes[i].channel(), ev.channel);
    EXPECT_EQ(notes[i].on, ev.midiChannelEvent == MidiChannelEvent::Note_On);
    EXPECT_EQ(notes[i].track, track);
    if (notes[i].on) {
      ASSERT_LT(k, ons.size());
      EXPECT_EQ(ons[k].tick, notes[i].tick);
      EXPECT_EQ(ons[k].note, notes[i].note);
      EXPECT_EQ(ons[k].velocity, notes[i].velocity);
      EXPECT_EQ(ons[k].status, notes[i].status);
      EXPECT_TRUE(ons[k].on);
      EXPECT_EQ(ons[k].track, track);
      ++k;
    }
    ++i;
  }
  EXPECT_EQ(i, notes.size());
  EXPECT_EQ(k, ons.size());
}

// A track's note statistics worked out plainly from its events.
void ExpectNoteStatisticsOf(const EventList& events, const BinaryContentTrack& track) {
  std::uint32_t played = 0;
  std::array<std::uint32_t, 16> onsets{};
  std::array<std::uint64_t, 16> topSum{};
  std::array<std::uint64_t, 16> lastTick;
  lastTick.fill(~std::uint64_t{0});
  std::array<std::uint8_t, 16> top{};
  for (const BinaryContentEvent& ev : events) {
    if (ev.midiChannelEvent != MidiChannelEvent::Note_On) continue;
    ++played;
    if (lastTick[ev.channel] != ev.deltaTimeFromStart) {
      topSum[ev.channel] += top[ev.channel];
      top[ev.channel] = ev.parameter1;
      lastTick[ev.channel] = ev.deltaTimeFromStart;
      ++onsets[ev.channel];
    } else {
      top[ev.channel] = std::max(top[ev.channel], ev.parameter1);
    }
  }
  for (std::size_t ch = 0; ch < 16; ++ch) topSum[ch] += top[ch];
  EXPECT_EQ(track.notesPlayed, played);
  EXPECT_EQ(track.channelOnsets, onsets);
  EXPECT_EQ(track.channelTopPitchSum, topSum);
}

void ExpectSameRead(const Bytes& bytes) {
  const BinaryContentFile full(bytes);
  BinaryContentFile lazy(bytes, BinaryContentFile::EventStorage::OnRequest);
  EXPECT_TRUE(full.HoldsEvents());
  EXPECT_FALSE(lazy.HoldsEvents());
  ASSERT_EQ(full.IsValid(), lazy.IsValid());
  EXPECT_EQ(full.Error(), lazy.Error());
  EXPECT_EQ(full.Warnings(), lazy.Warnings());
  EXPECT_EQ(full.MicroSecondsPerQuarterNote, lazy.MicroSecondsPerQuarterNote);
  EXPECT_EQ(full.MidiHeader.MidiFormat, lazy.MidiHeader.MidiFormat);
  EXPECT_EQ(full.MidiHeader.deltaTicksPerQuarterNote, lazy.MidiHeader.deltaTicksPerQuarterNote);
  ASSERT_EQ(full.TempoChanges().size(), lazy.TempoChanges().size());
  for (std::size_t i = 0; i < full.TempoChanges().size(); ++i) {
    EXPECT_EQ(full.TempoChanges()[i].tick, lazy.TempoChanges()[i].tick);
    EXPECT_EQ(full.TempoChanges()[i].microsecondsPerQuarter, lazy.TempoChanges()[i].microsecondsPerQuarter);
    EXPECT_EQ(full.TempoChanges()[i].track, lazy.TempoChanges()[i].track);
  }
  EXPECT_EQ(full.TimeSignatures().size(), lazy.TimeSignatures().size());
  ASSERT_EQ(full.Tracks.size(), lazy.Tracks.size());
  for (std::size_t t = 0; t < full.Tracks.size(); ++t) {
    SCOPED_TRACE("track " + std::to_string(t));
    const BinaryContentTrack& a = full.Tracks[t];
    const BinaryContentTrack& b = lazy.Tracks[t];
    EXPECT_TRUE(b.midiEvents.empty());
    EXPECT_EQ(a.notesPlayed, b.notesPlayed);
    EXPECT_EQ(a.totalTime, b.totalTime);
    EXPECT_EQ(a.programs, b.programs);
    EXPECT_EQ(a.drumPrograms, b.drumPrograms);
    EXPECT_EQ(a.channelOnsets, b.channelOnsets);
    EXPECT_EQ(a.channelTopPitchSum, b.channelTopPitchSum);
    EXPECT_EQ(a.trackName, b.trackName);
    EXPECT_EQ(a.instrumentName, b.instrumentName);
    EXPECT_EQ(a.lyricText, b.lyricText);
    EXPECT_EQ(a.markerText, b.markerText);
    ExpectSameEvents(full, a.midiEvents, lazy, lazy.TrackEvents(t));
    ExpectSameEvents(full, a.midiEvents, full, full.TrackEvents(t));
    // Against the events read again, which takes the general path for every event.
    const EventList again = lazy.TrackEvents(t);
    ExpectNoteEventsOf(again, full, t);
    ExpectNoteEventsOf(again, lazy, t);
    ExpectNoteStatisticsOf(again, a);
  }
  EXPECT_TRUE(lazy.TrackEvents(full.Tracks.size()).empty());
  EXPECT_TRUE(lazy.NoteEvents(full.Tracks.size()).empty());
  EXPECT_TRUE(lazy.NoteOns(full.Tracks.size()).empty());

  for (int tab = 0; tab <= 4; ++tab) {
    SCOPED_TRACE("tab " + std::to_string(tab));
    const auto a = ContentNoteGenerator::Generate(full, static_cast<NoteTab>(tab));
    const auto b = ContentNoteGenerator::Generate(lazy, static_cast<NoteTab>(tab));
    EXPECT_EQ(a.error, b.error);
    EXPECT_EQ(a.bpm, b.bpm);
    ASSERT_EQ(a.notes == nullptr, b.notes == nullptr);
    if (a.notes == nullptr) continue;
    ASSERT_EQ(a.notes->size(), b.notes->size());
    for (std::size_t i = 0; i < a.notes->size(); ++i) {
      const NoteData& x = (*a.notes)[i];
      const NoteData& y = (*b.notes)[i];
      EXPECT_EQ(x.timeAppear, y.timeAppear);
      EXPECT_EQ(x.nodeID, y.nodeID);
      EXPECT_EQ(x.duration, y.duration);
      EXPECT_EQ(x.stringIndex, y.stringIndex);
      EXPECT_EQ(x.type, y.type);
      EXPECT_EQ(x.numberNoteID, y.numberNoteID);
    }
  }
  const std::vector<TimedNoteOn> ons = AllNoteOns(full);
  const std::vector<TimedNoteOn> lazyOns = AllNoteOns(lazy);
  ASSERT_EQ(ons.size(), lazyOns.size());
  for (std::size_t i = 0; i < ons.size(); ++i) {
    EXPECT_EQ(ons[i].units, lazyOns[i].units);
    EXPECT_EQ(ons[i].note, lazyOns[i].note);
  }

  // Merging loads the events; afterwards the file holds them like a full read.
  BinaryContentFile merged(bytes);
  merged.CombineTracks();
  lazy.CombineTracks();
  EXPECT_TRUE(lazy.HoldsEvents());
  ExpectSameEvents(merged, merged.CombinedTrack.midiEvents, lazy, lazy.CombinedTrack.midiEvents);
  for (std::size_t t = 0; t < full.Tracks.size(); ++t) {
    ExpectSameEvents(full, full.Tracks[t].midiEvents, lazy, lazy.Tracks[t].midiEvents);
  }
  BinaryContentFile lazy2(bytes, BinaryContentFile::EventStorage::OnRequest);
  BinaryContentFile full2(bytes);
  const auto tempoA = full2.getAllMidiEventsofType(MidiChannelEvent::None, MidiMetaEvent::Tempo, true);
  const auto tempoB = lazy2.getAllMidiEventsofType(MidiChannelEvent::None, MidiMetaEvent::Tempo, true);
  EXPECT_EQ(tempoA.size(), tempoB.size());
}

// Tempo changes spread over tracks so that the first read times early tracks before it has met
// every change (and must time them again), in order and out of order.
Bytes SpreadTempos(int format, bool outOfOrder) {
  MidiWriter w(format, 96);
  w.AddTrack().NoteOn(0, 0, 72, 90).NoteOn(200, 0, 74, 90).NoteOn(300, 0, 76, 0).EndOfTrack(10);
  w.AddTrack().Tempo(outOfOrder ? 400 : 100, 300000).NoteOn(20, 1, 50, 90).Tempo(50, 700000).EndOfTrack();
  w.AddTrack()
      .Text(0, 0x03, "Lead")
      .Tempo(outOfOrder ? 50 : 300, 450000)
      .NoteOn(0, 2, 80, 100)
      .NoteOn(96, 2, 81, 100)
      .EndOfTrack();
  return w.Bytes();
}

}  // namespace

TEST(NotesOnRequest, FixturesAndTempoLayoutsReadTheSameAsAFullRead) {
  for (const char* name : {"abc_tune.mid", "drums_only.mid", "format0.mid", "mido_format2.mid", "mido_meta_kinds.mid",
                           "running_status.mid", "smpte.mid", "tempo_track2.mid"}) {
    SCOPED_TRACE(name);
    ExpectSameRead(ReadFixture(name));
  }
  for (int format : {1, 2}) {
    for (bool outOfOrder : {false, true}) {
      SCOPED_TRACE("format " + std::to_string(format) + (outOfOrder ? " out of order" : " in order"));
      ExpectSameRead(SpreadTempos(format, outOfOrder));
    }
  }
}

TEST(NotesOnRequest, DamagedFilesGiveTheSameWarningsAndEvents) {
  const Bytes tune = ReadFixture("tempo_track2.mid");
  // Cut short anywhere: inside the header, inside a track, between tracks.
  for (std::size_t cut : {std::size_t{10}, std::size_t{30}, tune.size() / 2, tune.size() - 3}) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    ExpectSameRead(Bytes(tune.begin(), tune.begin() + static_cast<std::ptrdiff_t>(cut)));
  }
  // Data bytes with the top bit set, a data byte without a status, a missing end of track, a
  // RIFF wrapper with trailing bytes.
  MidiWriter w(1, 96);
  w.AddTrack()
      .NoteOn(0, 0, 60, 90)
      .Raw(std::vector<std::uint8_t>{0x10, 0x90, 0xBC, 0xC0})
      .NoteOn(10, 0, 62, 90)
      .EndOfTrack();
  w.AddTrack(false).Raw(std::vector<std::uint8_t>{0x00, 0x40, 0x40}).NoteOn(0, 1, 40, 80);
  w.AddTrack().NoteOn(5, 2, 70, 80).NoteOn(96, 2, 70, 0);
  Bytes wrapped = MidiWriter::WrapRmid(w.Bytes());
  wrapped.insert(wrapped.end(), {0x01, 0x02, 0x03});
  ExpectSameRead(w.Bytes());
  ExpectSameRead(wrapped);
}

// The first read takes most channel events on a path of its own and leaves the rest to the general
// one, which reading a track again takes for all: every way in and out of the first, mid-track and
// within a few bytes of a track's end.
TEST(NotesOnRequest, EveryKindOfEventAroundTheCommonOnesReadsTheSame) {
  const std::vector<std::uint8_t> sysex = {0x7E, 0x7F, 0x09, 0x01, 0xF7};
  auto busy = [&](MidiTrackWriter& t, int ch) {
    auto st = [ch](int high) { return static_cast<std::uint8_t>(high | ch); };
    t.NoteOn(0, ch, 60, 90).NoteOn(0, ch, 64, 80).NoteOn(0, ch, 67, 70);  // a chord, running status
    t.Program(10, ch, 5).NoteOn(0, ch, 60, 0).Program(0, ch, 5).Program(0, ch, 7);
    t.Channel(3, st(0xD0), 40).Channel(0, st(0xD0), 41);
    t.NoteOn(0x0FFFFFFF, ch, 62, 100).NoteOn(200, ch, 62, 0).NoteOn(20000, ch, 64, 1);  // 4-, 2- and 3-byte deltas
    t.Channel(5, st(0xB0), 7, 100).Channel(0, st(0xE0), 0, 64);
    t.NoteOff(1, ch, 64).Text(0, 0x05, "la").NoteOn(0, ch, 65, 90);  // running status across a meta event
    t.Sysex(2, sysex).NoteOn(0, ch, 66, 90).Sysex(0, sysex, true).NoteOn(0, ch, 65, 0);  // and across sysex
    t.Raw(std::vector<std::uint8_t>{0x04, 0xF8}).NoteOn(0, ch, 70, 90);                  // a real-time byte in the file
    t.Raw(std::vector<std::uint8_t>{0x00, st(0xC0), 0x85});                              // program, top bit set
    t.NoteOn(1, ch, 71, 90).Raw(std::vector<std::uint8_t>{0x00, st(0x90), 0x48, 0xC0});
    t.NoteOn(1, ch, 72, 90).NoteOn(1, ch, 72, 0);
  };
  for (int format : {0, 1, 2}) {
    SCOPED_TRACE("format " + std::to_string(format));
    MidiWriter w(format, 480);
    MidiTrackWriter& a = w.AddTrack();
    busy(a, 0);
    busy(a, 9);  // format 0: every channel in one track
    a.EndOfTrack();
    if (format > 0) {
      MidiTrackWriter& b = w.AddTrack(false);  // no running status
      b.Tempo(0, 400000);
      busy(b, 3);
      b.Tempo(7, 600000).EndOfTrack();
      busy(w.AddTrack(), 4);  // ends in a note, no end of track
    }
    const Bytes bytes = w.Bytes();
    ExpectSameRead(bytes);
    // Cut at every one of the last few dozen bytes, inside events of every kind.
    for (std::size_t cut = bytes.size() > 40 ? bytes.size() - 40 : 0; cut < bytes.size(); ++cut) {
      SCOPED_TRACE("cut at " + std::to_string(cut));
      ExpectSameRead(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
    }
  }
  // A track that starts with a data byte and no status.
  MidiWriter w(1, 96);
  w.AddTrack().Raw(std::vector<std::uint8_t>{0x00, 0x40, 0x40, 0x00, 0x90, 0x40, 0x40}).EndOfTrack();
  ExpectSameRead(w.Bytes());
}
