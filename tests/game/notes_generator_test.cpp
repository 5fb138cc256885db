// The note generator: the game's calling contract, which notes make each tab, and the command.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/BuildPaths.h"
#include "engine/core/Log.h"
#include "game/notes/AllNoteOns.h"
#include "game/notes/BinaryContentFile.h"
#include "game/notes/ContentNoteGenerator.h"
#include "game/notes/MidiWriter.h"
#include "game/notes/NoteGeneration.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadFixture(const std::string& name) {
  std::ifstream in(std::string(TILTRUN_SOURCE_DIR) + "/tests/fixtures/midi/" + name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::vector<float> Times(const NoteList& notes) {
  std::vector<float> out;
  for (const NoteData& n : notes) out.push_back(n.timeAppear);
  return out;
}

ContentNoteGenerator::Result Generate(const Bytes& bytes, NoteTab tab = NoteTab::Easy) {
  const BinaryContentFile file(bytes);
  return ContentNoteGenerator::Generate(file, tab);
}

// Runs the built game binary; returns its exit code, with stdout and stderr.
int RunTiltrun(const std::string& args, std::string& out, std::string& err) {
  const std::string errFile = std::string(TILTRUN_BINARY_DIR) + "/notes_command_stderr.txt";
  const std::string cmd = std::string(TILTRUN_BINARY_DIR) + "/tiltrun notes " + args + " 2>" + errFile;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return -1;
  out.clear();
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = pclose(p);
  std::ifstream e(errFile);
  err.assign(std::istreambuf_iterator<char>(e), {});
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(NoteGeneration, CompletionRunsBeforeReturnWithAnAscendingListTheCallerKeeps) {
  const Bytes bytes = ReadFixture("abc_tune.mid");
  ASSERT_FALSE(bytes.empty());
  std::shared_ptr<NoteList> kept;
  float bpm = 0;
  int completions = 0;
  int errors = 0;
  NoteGeneration::GetNotes(
      bytes, NoteTab::Easy,
      [&](std::shared_ptr<NoteList> notes, float b) {
        ++completions;
        kept = notes;
        bpm = b;
      },
      [&](const std::string&) { ++errors; });
  ASSERT_EQ(completions, 1);
  EXPECT_EQ(errors, 0);
  ASSERT_TRUE(kept);
  ASSERT_GT(kept->size(), 10u);
  EXPECT_EQ(kept.use_count(), 1);  // the generator holds no other reference
  for (std::size_t i = 1; i < kept->size(); ++i) EXPECT_LE((*kept)[i - 1].timeAppear, (*kept)[i].timeAppear);
  EXPECT_NEAR(bpm, 132.0f, 0.01f);  // Q:1/4=132 in the tune
  // Notes closer than the song pipeline's gap are delivered as they are: thinning is not ours.
  bool close = false;
  for (std::size_t i = 1; i < kept->size(); ++i) close |= (*kept)[i].timeAppear - (*kept)[i - 1].timeAppear < 0.8f;
  EXPECT_TRUE(close);
}

TEST(NoteGeneration, UnreadableOrSilentFilesGoToTheErrorCallbackOnly) {
  MidiWriter silent(1, 96);
  silent.AddTrack().Tempo(0, 400000).Text(0, 0x03, "empty").EndOfTrack(960);
  const std::vector<std::pair<Bytes, std::string>> cases = {
      {Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, "not a MIDI file"},
      {silent.Bytes(), "the file has no notes"},
  };
  for (const auto& [bytes, message] : cases) {
    int completions = 0;
    std::vector<std::string> errors;
    NoteGeneration::GetNotes(
        bytes, NoteTab::Easy, [&](std::shared_ptr<NoteList>, float) { ++completions; },
        [&](const std::string& m) { errors.push_back(m); });
    EXPECT_EQ(completions, 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(message), std::string::npos) << errors[0];
  }
}

TEST(NoteGeneration, DamageThatWasWorkedAroundIsLoggedAndTheNotesStillCome) {
  MidiWriter w(1, 96);
  w.AddTrack().NoteOn(0, 0, 60, 90).NoteOn(96, 0, 62, 90).NoteOn(96, 0, 64, 90).EndOfTrack();
  Bytes bytes = w.Bytes();
  bytes.erase(bytes.end() - 5, bytes.end());  // cuts the last note
  engine::LogCapture log;
  std::shared_ptr<NoteList> notes;
  NoteGeneration::GetNotes(bytes, NoteTab::Easy, [&](std::shared_ptr<NoteList> n, float) { notes = n; }, {});
  ASSERT_TRUE(notes);
  EXPECT_EQ(Times(*notes), (std::vector<float>{0.0f, 0.5f}));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "note file: track 1 is cut short at byte 29"));
}

TEST(ContentNoteGenerator, TabsFollowTheMetreAndHarderTabsHoldTheEasierNotes) {
  // 4/4 at 96 ticks per quarter: onsets on a bar line, a beat, an eighth, a sixteenth and a triplet.
  const std::vector<std::uint32_t> ticks = {0, 96, 144, 168, 224, 384, 387, 416};
  MidiWriter w(1, 96);
  MidiTrackWriter& t = w.AddTrack();
  t.TimeSignature(0, 4, 2);
  std::uint32_t now = 0;
  for (std::uint32_t tick : ticks) {
    t.NoteOn(tick - now, 0, 72, 90).NoteOff(2, 0, 72);
    now = tick + 2;
  }
  t.EndOfTrack();
  const Bytes bytes = w.Bytes();
  struct Case {
    NoteTab tab;
    std::vector<float> times;
  };
  // 387 is within a 64th note (6 ticks) of the bar line at 384: played a little late, still on it.
  const std::vector<Case> cases = {
      {NoteTab::SupperEasy, {0.0f, 2.0f}},
      {NoteTab::Easy, {0.0f, 0.5f, 2.0f}},
      {NoteTab::Medium, {0.0f, 0.5f, 0.75f, 2.0f}},
      {NoteTab::Hard, {0.0f, 0.5f, 0.75f, 0.875f, 2.0f}},
      {NoteTab::Expert, {0.0f, 0.5f, 0.75f, 0.875f, 224 / 192.0f, 2.0f, 387 / 192.0f, 416 / 192.0f}},
  };
  for (const Case& c : cases) {
    const auto r = Generate(bytes, c.tab);
    ASSERT_TRUE(r.error.empty()) << r.error;
    std::vector<float> got = Times(*r.notes);
    // 387 lands on the bar too, so the low tabs hold it as well.
    std::vector<float> expected = c.times;
    if (c.tab != NoteTab::Expert) {
      expected.push_back(387 / 192.0f);
      std::sort(expected.begin(), expected.end());
    }
    EXPECT_EQ(got, expected) << NoteTabName(c.tab);
  }
}

TEST(ContentNoteGenerator, MetreLevelsHoldAtTheToleranceEdgesForEveryDivision) {
  // Onsets on and just off each grid line (within a 64th note counts as on), for divisions whose
  // eighth and sixteenth grids sit inside the beat's and for ones whose do not, down to a division
  // so small that every tick is a sixteenth. Each tab must hold exactly the onsets of its level or
  // easier, as the rule computes it here. Most onsets sit on the sixteenth grid, so the line is a
  // quantised one.
  for (const std::uint32_t q : {96u, 100u, 480u, 90u, 98u, 7u, 6u, 4u}) {
    const std::uint32_t tol = q / 16;
    auto near = [tol](std::uint32_t tick, std::uint32_t step) {
      if (step <= 1) return true;
      const std::uint32_t r = tick % step;
      return std::min(r, step - r) <= tol;
    };
    auto level = [&](std::uint32_t tick) {
      if (near(tick, 4 * q)) return 0;
      if (near(tick, q)) return 1;
      if (near(tick, q / 2)) return 2;
      if (near(tick, q / 4)) return 3;
      return 4;
    };
    std::set<std::uint32_t> ticks;
    for (std::uint32_t i = 0; i < 256 && q / 4 > 0; ++i) ticks.insert(i * (q / 4));
    for (std::uint32_t beat = 1; beat < 8; ++beat) {
      for (const std::uint32_t line : {beat * q, beat * q + q / 2}) {
        for (const std::uint32_t off : {tol, tol + 1}) {
          ticks.insert(line - off);
          ticks.insert(line + off);
        }
      }
    }
    MidiWriter w(1, static_cast<std::uint16_t>(q));
    MidiTrackWriter& t = w.AddTrack();
    std::uint32_t now = 0;
    for (const std::uint32_t tick : ticks) {
      t.NoteOn(tick - now, 0, 72, 90).NoteOff(0, 0, 72);
      now = tick;
    }
    t.EndOfTrack();
    const Bytes bytes = w.Bytes();
    std::size_t onGrid = 0;
    for (const std::uint32_t tick : ticks) onGrid += level(tick) < 4;
    ASSERT_GE(onGrid * 10, ticks.size() * 9) << "q " << q;
    for (int tab = 0; tab < 5; ++tab) {
      std::vector<float> expected;
      for (const std::uint32_t tick : ticks) {
        if (level(tick) <= tab) expected.push_back(static_cast<float>(0.5 * tick / q));
      }
      const auto r = Generate(bytes, static_cast<NoteTab>(tab));
      ASSERT_TRUE(r.error.empty()) << r.error;
      const std::vector<float> got = Times(*r.notes);
      ASSERT_EQ(got.size(), expected.size()) << "q " << q << ", " << NoteTabName(static_cast<NoteTab>(tab));
      for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], 1e-5) << "q " << q << ", " << i;
    }
  }
}

TEST(ContentNoteGenerator, AnEmptyTabFallsBackToTheNextHarderOne) {
  // A quantised line on the off-beat eighths only: no note on a beat, so Easy is Medium's list.
  MidiWriter w(1, 96);
  MidiTrackWriter& t = w.AddTrack();
  for (std::uint32_t d : {48u, 86u, 86u, 86u}) t.NoteOn(d, 0, 65, 90).NoteOff(10, 0, 65);
  t.EndOfTrack();
  const auto easy = Generate(w.Bytes(), NoteTab::Easy);
  const auto medium = Generate(w.Bytes(), NoteTab::Medium);
  ASSERT_TRUE(easy.error.empty());
  EXPECT_EQ(Times(*easy.notes), Times(*medium.notes));
  EXPECT_EQ(Times(*easy.notes), (std::vector<float>{0.25f, 0.75f, 1.25f, 1.75f}));
}

// A loosely played line at ticks 37, 147, 212, 270 (none near a beat, 147 near an eighth): the
// tab rule keeps too little of it, so each grid line takes the strongest onset within half a step,
// easier levels first.
TEST(ContentNoteGenerator, ALooselyPlayedLineTakesTheStrongestOnsetAtEachGridLine) {
  MidiWriter w(1, 96);
  MidiTrackWriter& t = w.AddTrack();
  const std::uint32_t deltas[] = {37, 100, 55, 48};
  const int velocities[] = {90, 120, 60, 90};
  for (int i = 0; i < 4; ++i) t.NoteOn(deltas[i], 0, 65, velocities[i]).NoteOff(10, 0, 65);
  t.EndOfTrack();
  auto at = [](std::vector<std::uint32_t> ticks) {
    std::vector<float> out;
    for (std::uint32_t k : ticks) out.push_back(static_cast<float>(k) / 192.0f);
    return out;
  };
  // Bar lines at 0 and 384: 147 is the louder of {37, 147}, 270 of {212, 270}.
  EXPECT_EQ(Times(*Generate(w.Bytes(), NoteTab::SupperEasy).notes), at({147, 270}));
  // Beats: 0 takes 37; the lines at 192 and 288 already hold a bar's note.
  EXPECT_EQ(Times(*Generate(w.Bytes(), NoteTab::Easy).notes), at({37, 147, 270}));
  EXPECT_EQ(Times(*Generate(w.Bytes(), NoteTab::Expert).notes), at({37, 147, 212, 270}));

  MidiWriter off(1, 96);
  off.AddTrack().NoteOn(37, 0, 65, 90).NoteOn(70, 0, 67, 90).EndOfTrack();  // 37 and 107: off every grid
  const auto r = Generate(off.Bytes(), NoteTab::SupperEasy);
  ASSERT_TRUE(r.error.empty());
  EXPECT_EQ(Times(*r.notes), at({37}));  // one bar, one note: the first of two as strong
}

// A real tune as a player records it: every note of the quantised file, played with the timing
// of hands (a gaussian spread of about 18 ms, chord notes a few ms apart, a slow rubato of 120 ms)
// and uneven velocities, into a sequencer running at its own 120 bpm, so the file's grid says
// nothing about the music. `jitter` false writes the same notes on the tune's own tempo grid.
Bytes Recorded(const BinaryContentFile& tune, double tuneBpm, bool jitter, unsigned seed) {
  const std::vector<TimedNoteOn> ons = AllNoteOns(tune);
  std::mt19937 random(seed);
  std::normal_distribution<double> hand(0.0, 0.018), spread(0.0, 0.006);
  std::uniform_int_distribution<int> touch(-14, 14);
  const double ticksPerSecond = 480.0 * (jitter ? 120.0 : tuneBpm) / 60.0;
  struct Event {
    std::uint64_t tick;
    bool on;
    int channel, note, velocity;
  };
  std::vector<Event> events;
  double lastBase = -1, offset = 0;
  for (std::size_t i = 0; i < ons.size(); ++i) {
    double t = ons[i].seconds;
    if (jitter) {
      if (t != lastBase) offset = hand(random);  // a new moment; notes of a chord share the hand
      lastBase = ons[i].seconds;
      t += offset + spread(random) + 0.12 * std::sin(2 * M_PI * t / 7.0) + 0.15;
    }
    double next = t + 0.3;  // held until just before the channel's next note, at most 0.3 s
    for (std::size_t j = i + 1; j < ons.size(); ++j)
      if (ons[j].channel == ons[i].channel && ons[j].seconds > ons[i].seconds) {
        next = std::min(next, t + 0.9 * (ons[j].seconds - ons[i].seconds));
        break;
      }
    const int velocity = std::clamp(ons[i].velocity + (jitter ? touch(random) : 0), 1, 127);
    const auto on = static_cast<std::uint64_t>(std::llround(t * ticksPerSecond));
    const auto off = std::max(on + 1, static_cast<std::uint64_t>(std::llround(next * ticksPerSecond)));
    events.push_back({on, true, ons[i].channel, ons[i].note, velocity});
    events.push_back({off, false, ons[i].channel, ons[i].note, 0});
  }
  std::stable_sort(events.begin(), events.end(),
                   [](const Event& a, const Event& b) { return a.tick != b.tick ? a.tick < b.tick : (!a.on && b.on); });
  MidiWriter w(1, 480);
  MidiTrackWriter& track = w.AddTrack();
  track.Tempo(0, static_cast<std::uint32_t>(std::llround(60e6 / (jitter ? 120.0 : tuneBpm))));
  std::uint64_t now = 0;
  for (const Event& e : events) {
    const auto delta = static_cast<std::uint32_t>(e.tick - now);
    if (e.on) track.NoteOn(delta, e.channel, e.note, e.velocity);
    else track.NoteOff(delta, e.channel, e.note);
    now = e.tick;
  }
  track.EndOfTrack();
  return w.Bytes();
}

// The tab rule stays for quantised files; a played one, whose notes miss the grid, gets tabs as
// dense as the quantised tune's instead of the few notes that land on a beat by chance.
TEST(ContentNoteGenerator, APlayedPerformanceGivesTabsAsDenseAsTheQuantisedTune) {
  const BinaryContentFile tune(ReadFixture("abc_tune.mid"));
  ASSERT_TRUE(tune.IsValid());
  const float bpm = ContentNoteGenerator::Generate(tune, NoteTab::Easy).bpm;
  const Bytes quantised = Recorded(tune, bpm, false, 0);
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    const Bytes played = Recorded(tune, bpm, true, seed);
    std::vector<std::size_t> previous;
    std::vector<float> easier;
    for (NoteTab tab : {NoteTab::SupperEasy, NoteTab::Easy, NoteTab::Medium}) {
      SCOPED_TRACE(NoteTabName(tab));
      const auto q = Generate(quantised, tab);
      const auto p = Generate(played, tab);
      ASSERT_TRUE(q.error.empty() && p.error.empty());
      const double ratio = static_cast<double>(p.notes->size()) / static_cast<double>(q.notes->size());
      EXPECT_GT(ratio, 0.6) << p.notes->size() << " notes played, " << q.notes->size() << " quantised";
      EXPECT_LT(ratio, 1.6) << p.notes->size() << " notes played, " << q.notes->size() << " quantised";
      // Each harder tab holds the easier one's notes, in order.
      const std::vector<float> times = Times(*p.notes);
      EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
      EXPECT_TRUE(std::includes(times.begin(), times.end(), easier.begin(), easier.end()));
      easier = times;
    }
    // The played file has every note the tune has, so Expert keeps at least as many.
    EXPECT_GE(Generate(played, NoteTab::Expert).notes->size(), Generate(quantised, NoteTab::Expert).notes->size());
  }
  // The quantised copy itself is read by the tab rule, as the tune is.
  EXPECT_EQ(Generate(quantised, NoteTab::Easy).notes->size(),
            ContentNoteGenerator::Generate(tune, NoteTab::Easy).notes->size());
}

TEST(ContentNoteGenerator, TheLeadVoiceIsTheHighestBusyMelodicLine) {
  // format0.mid (csvmidi): melody on channel 0 (a chord first), bass on 1, drums on 9, in 3/4.
  const auto r = Generate(ReadFixture("format0.mid"), NoteTab::Expert);
  ASSERT_TRUE(r.error.empty()) << r.error;
  std::vector<int> pitches;
  for (const NoteData& n : *r.notes) pitches.push_back(n.nodeID);
  EXPECT_EQ(pitches, (std::vector<int>{76, 77, 79, 81}));
  EXPECT_EQ((*r.notes)[0].type, NoteDataType::Multi);
  EXPECT_EQ((*r.notes)[0].numberNoteID, 2);
  EXPECT_EQ((*r.notes)[1].type, NoteDataType::Single);
  EXPECT_FLOAT_EQ((*r.notes)[0].duration, 0.5f);
  // SupperEasy: bar lines of 3/4 are at 0 and 576 ticks (0 s and 1.5 s).
  EXPECT_EQ(Times(*Generate(ReadFixture("format0.mid"), NoteTab::SupperEasy).notes), (std::vector<float>{0.0f, 1.5f}));
}

TEST(ContentNoteGenerator, ANamedLeadTrackWinsOverBusierOrHigherParts) {
  MidiWriter w(1, 96);
  w.AddTrack().Tempo(0, 500000).EndOfTrack();
  MidiTrackWriter& strings = w.AddTrack();
  strings.Text(0, 0x03, "Strings");
  for (int i = 0; i < 16; ++i) strings.NoteOn(i ? 48 : 0, 1, 84, 60).NoteOff(0, 1, 84);
  MidiTrackWriter& vocal = w.AddTrack();
  vocal.Text(0, 0x03, "Lead Vocal");
  for (int i = 0; i < 4; ++i) vocal.NoteOn(i ? 96 : 0, 2, 60 + i, 90).NoteOff(90, 2, 60 + i);
  // An instrument name counts like a track name.
  MidiWriter named(1, 96);
  named.AddTrack().Text(0, 0x04, "Melody").NoteOn(0, 0, 50, 90).NoteOn(96, 0, 52, 90).EndOfTrack();
  named.AddTrack().NoteOn(0, 1, 90, 90).NoteOn(96, 1, 91, 90).NoteOn(96, 1, 92, 90).EndOfTrack();
  for (const auto& [bytes, first] : {std::pair{w.Bytes(), 60}, std::pair{named.Bytes(), 50}}) {
    const auto r = Generate(bytes, NoteTab::Expert);
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ((*r.notes)[0].nodeID, first);
  }
}

// Until the lead enters, the moments come from the song's other voices (chords and drums here),
// read by the same tab rule; from the lead's first note on, the lead alone, as without them.
TEST(ContentNoteGenerator, BeforeALateLeadTheOtherVoicesGiveTheNotes) {
  auto song = [](bool band) {
    MidiWriter w(1, 96);  // 120 bpm: a quarter note is 0.5 s
    w.AddTrack().Tempo(0, 500000).EndOfTrack();
    MidiTrackWriter& lead = w.AddTrack();
    lead.Text(0, 0x03, "Melody");
    for (int i = 0; i < 8; ++i) lead.NoteOn(i ? 0 : 96 * 8, 0, 72 + i % 3, 90).NoteOff(96, 0, 72 + i % 3);  // from 4 s
    lead.EndOfTrack();
    if (band) {
      MidiTrackWriter& piano = w.AddTrack();
      for (int i = 0; i < 12; ++i) {
        piano.NoteOn(0, 1, 60, 70).NoteOn(0, 1, 64, 70).NoteOn(0, 1, 67, 70);  // a chord each half note
        piano.NoteOff(192, 1, 60).NoteOff(0, 1, 64).NoteOff(0, 1, 67);
      }
      piano.EndOfTrack();
      MidiTrackWriter& drums = w.AddTrack();
      for (int i = 0; i < 48; ++i) drums.NoteOn(i ? 48 : 0, 9, 42, 60).NoteOff(0, 9, 42);  // hi-hat eighths
      drums.EndOfTrack();
    }
    return w.Bytes();
  };
  const auto alone = Generate(song(false), NoteTab::Easy);
  ASSERT_TRUE(alone.error.empty()) << alone.error;
  EXPECT_FLOAT_EQ(alone.notes->front().timeAppear, 4.0f);  // nothing is made up before a lone lead
  for (NoteTab tab : {NoteTab::Easy, NoteTab::Expert}) {
    SCOPED_TRACE(static_cast<int>(tab));
    const auto r = Generate(song(true), tab);
    ASSERT_TRUE(r.error.empty()) << r.error;
    const auto leadOnly = Generate(song(false), tab);
    std::vector<float> intro, rest;
    for (const NoteData& n : *r.notes) (n.timeAppear < 4.0f ? intro : rest).push_back(n.timeAppear);
    // Easy: the beats the band plays before the lead; Expert: every eighth of the hi-hat.
    const float step = tab == NoteTab::Easy ? 0.5f : 0.25f;
    ASSERT_EQ(intro.size(), static_cast<size_t>(4.0f / step));
    for (size_t i = 0; i < intro.size(); ++i) EXPECT_FLOAT_EQ(intro[i], step * static_cast<float>(i));
    EXPECT_EQ(rest, Times(*leadOnly.notes));
    for (size_t i = 0; i < r.notes->size(); ++i) EXPECT_EQ((*r.notes)[i].noteOrder, static_cast<int>(i));
    EXPECT_EQ((*r.notes)[0].numberNoteID, 4);  // the chord and the hi-hat on the first beat
    EXPECT_EQ((*r.notes)[0].type, NoteDataType::Multi);
  }
}

TEST(ContentNoteGenerator, DrumsOnlyFilesStillGiveNotes) {
  const auto r = Generate(ReadFixture("drums_only.mid"));
  ASSERT_TRUE(r.error.empty()) << r.error;
  EXPECT_EQ(Times(*r.notes), (std::vector<float>{0.0f, 0.5f}));
  EXPECT_EQ((*r.notes)[0].numberNoteID, 2);  // kick and hi-hat together
}

TEST(ContentNoteGenerator, AChartTrackNamesTheTabOfEachMarkByItsOctave) {
  struct TabCase {
    int note;
    NoteTab tab;
  };
  const std::vector<TabCase> tabs = {{0, NoteTab::SupperEasy}, {47, NoteTab::SupperEasy}, {48, NoteTab::Easy},
                                     {59, NoteTab::Easy},      {60, NoteTab::Medium},     {71, NoteTab::Medium},
                                     {72, NoteTab::Hard},      {83, NoteTab::Hard},       {84, NoteTab::Expert},
                                     {127, NoteTab::Expert}};
  for (const TabCase& c : tabs)
    EXPECT_EQ(ContentNoteGenerator::GetNoteTab(static_cast<std::uint8_t>(c.note)), c.tab) << c.note;

  MidiWriter w(1, 96);
  w.AddTrack().Text(0, 0x03, "Melody").NoteOn(0, 0, 70, 90).NoteOn(96, 0, 72, 90).EndOfTrack();
  MidiTrackWriter& chart = w.AddTrack();
  chart.Text(0, 0x03, " Chart ");
  // Marks at 0 (Easy), 0.25 s (Medium), 0.5 s (SupperEasy and Hard together), 0.75 s (Expert).
  chart.NoteOn(0, 0, 50, 1)
      .NoteOn(48, 0, 65, 1)
      .NoteOn(48, 0, 40, 1)
      .NoteOn(0, 0, 80, 1)
      .NoteOn(48, 0, 90, 1)
      .EndOfTrack();
  const Bytes bytes = w.Bytes();
  EXPECT_EQ(Times(*Generate(bytes, NoteTab::SupperEasy).notes), (std::vector<float>{0.5f}));
  EXPECT_EQ(Times(*Generate(bytes, NoteTab::Easy).notes), (std::vector<float>{0.0f, 0.5f}));
  EXPECT_EQ(Times(*Generate(bytes, NoteTab::Medium).notes), (std::vector<float>{0.0f, 0.25f, 0.5f}));
  EXPECT_EQ(Times(*Generate(bytes, NoteTab::Expert).notes), (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f}));
}

TEST(ContentNoteGenerator, BpmIsTheTempoAtTheFirstNoteAndUnreleasedNotesLastToTheTrackEnd) {
  MidiWriter w(1, 480);
  w.AddTrack().Tempo(0, 1000000).Tempo(960, 400000).Tempo(960, 600000).EndOfTrack();
  w.AddTrack().NoteOn(960, 0, 60, 90).NoteOn(480, 0, 62, 90).NoteOff(480, 0, 62).EndOfTrack(480);
  const auto r = Generate(w.Bytes(), NoteTab::Expert);
  ASSERT_TRUE(r.error.empty()) << r.error;
  EXPECT_FLOAT_EQ(r.bpm, 150.0f);  // 400000 µs per quarter from tick 960
  ASSERT_EQ(r.notes->size(), 2u);
  EXPECT_FLOAT_EQ((*r.notes)[0].timeAppear, 2.0f);
  EXPECT_FLOAT_EQ((*r.notes)[1].timeAppear, 2.4f);
  // Note 60 is never released: it lasts until the track's end at tick 2400.
  EXPECT_FLOAT_EQ((*r.notes)[0].duration, 0.4f + 0.4f + 0.6f);
  EXPECT_EQ((*r.notes)[0].type, NoteDataType::Slash);
  EXPECT_TRUE((*r.notes)[0].isSlash);
}

TEST(NotesCommand, PrintsTimesJsonAndAllNotesAndFailsOnBadFiles) {
  const std::string fixtures = std::string(TILTRUN_SOURCE_DIR) + "/tests/fixtures/midi/";
  std::string out, err, line;
  ASSERT_EQ(RunTiltrun(fixtures + "tempo_track2.mid", out, err), 0) << err;
  EXPECT_EQ(out, "0.000000\n0.500000\n1.000000\n1.250000\n2.250000\n2.694444\n");
  // How dense each tab is, beside the times: notes over the 2.694 s the lead plays.
  EXPECT_NE(err.find("Easy: 6 notes, 2.23 per second\n"), std::string::npos) << err;
  EXPECT_NE(err.find("SupperEasy: "), std::string::npos) << err;
  EXPECT_NE(err.find("Expert: "), std::string::npos) << err;

  ASSERT_EQ(RunTiltrun(fixtures + "tempo_track2.mid --tab SupperEasy --json", out, err), 0) << err;
  EXPECT_EQ(out.rfind("{\"tab\":\"SupperEasy\",\"bpm\":120.000000,\"notes\":[\n", 0), 0u) << out;
  EXPECT_NE(out.find("{\"timeAppear\":2.250000,\"nodeID\":79,\"duration\":0.444444,\"stringIndex\":2,\"noteOrder\":1,"
                     "\"type\":\"Single\",\"isSlash\":false,\"isShake\":false,\"numberNoteID\":1}"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\"tabs\":[{\"tab\":\"SupperEasy\",\"notes\":"), std::string::npos) << out;
  EXPECT_NE(out.find("{\"tab\":\"Easy\",\"notes\":6,\"perSecond\":2.2268}"), std::string::npos) << out;

  // --thinned: the times that get an obstacle in a run, thinned to 0.8 s, from 1.5 s after the tap
  // on. late_lead.mid (abc2midi) has four bars of piano and bass before its melody.
  ASSERT_EQ(RunTiltrun(fixtures + "late_lead.mid --thinned", out, err), 0) << err;
  std::vector<float> thinned;
  for (std::istringstream lines(out); std::getline(lines, line);) thinned.push_back(std::stof(line));
  ASSERT_GT(thinned.size(), 10u);
  EXPECT_GE(thinned.front(), 1.5f);
  EXPECT_LE(thinned.front(), 3.0f);
  for (size_t i = 1; i < thinned.size(); ++i) EXPECT_GE(thinned[i] - thinned[i - 1], 0.8f - 1e-4f) << i;
  ASSERT_EQ(RunTiltrun(fixtures + "late_lead.mid", out, err), 0) << err;
  EXPECT_LT(std::stof(out), 0.1f);  // unthinned, the first chord comes at once

  ASSERT_EQ(RunTiltrun(fixtures + "tempo_track2.mid --all-notes", out, err), 0) << err;
  EXPECT_EQ(out.substr(0, 45), "0.000000 0 72 96\n0.000000 1 36 80\n0.500000 0 ");

  const std::string bad = std::string(TILTRUN_BINARY_DIR) + "/not_midi.bin";
  std::ofstream(bad) << "<html>not found</html>";
  EXPECT_EQ(RunTiltrun(bad, out, err), 1);
  EXPECT_TRUE(out.empty());
  EXPECT_NE(err.find("not a MIDI file"), std::string::npos) << err;
  EXPECT_EQ(RunTiltrun(fixtures + "missing.mid", out, err), 1);
  EXPECT_EQ(RunTiltrun(fixtures + "tempo_track2.mid --tab Impossible", out, err), 2);
  EXPECT_NE(err.find("unknown tab"), std::string::npos);
  EXPECT_EQ(RunTiltrun(fixtures + "tempo_track2.mid --loud", out, err), 2);
  EXPECT_NE(err.find("notes: unknown option '--loud'"), std::string::npos) << err;
}
