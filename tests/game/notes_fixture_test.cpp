// Note files made by real tools (abc2midi, csvmidi, python3-mido; see tests/fixtures/midi), read
// by our reader and, where it can time them, by mido as an independent reference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/BuildPaths.h"
#include "game/notes/AllNoteOns.h"
#include "game/notes/BinaryContentFile.h"
#include "game/notes/ContentNoteGenerator.h"

namespace {

const std::string kDir = std::string(TILTRUN_SOURCE_DIR) + "/tests/fixtures/midi/";

const std::vector<std::string> kFixtures = {"abc_tune.mid",     "drums_only.mid",      "format0.mid",
                                            "mido_format2.mid", "mido_meta_kinds.mid", "running_status.mid",
                                            "smpte.mid",        "tempo_track2.mid"};

std::vector<std::uint8_t> ReadFixture(const std::string& name) {
  std::ifstream in(kDir + name, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct Reference {
  double seconds;
  int channel, note, velocity;
};

// Runs mido over every fixture in one python process.
std::map<std::string, std::vector<Reference>> MidoNoteOns(std::vector<std::string>& failed) {
  std::string cmd = "/usr/bin/python3 " + kDir + "mido_note_ons.py";
  for (const std::string& f : kFixtures) cmd += " " + kDir + f;
  FILE* p = popen(cmd.c_str(), "r");
  std::map<std::string, std::vector<Reference>> out;
  if (p == nullptr) return out;
  std::string text;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  pclose(p);
  std::istringstream lines(text);
  std::string line, current;
  while (std::getline(lines, line)) {
    std::istringstream l(line);
    if (line.rfind("FILE ", 0) == 0) {
      std::string tag;
      l >> tag >> current;
      out[current];
    } else if (line.rfind("FAIL ", 0) == 0) {
      std::string tag, name;
      l >> tag >> name;
      failed.push_back(name);
    } else {
      Reference r{};
      l >> r.seconds >> r.channel >> r.note >> r.velocity;
      out[current].push_back(r);
    }
  }
  return out;
}

std::vector<double> Seconds(const BinaryContentFile& f) {
  std::vector<double> s;
  for (const TimedNoteOn& n : AllNoteOns(f)) s.push_back(n.seconds);
  return s;
}

}  // namespace

TEST(NotesFixtures, EveryNoteOnMatchesMidoWhereverMidoCanTimeTheFile) {
  std::vector<std::string> failed;
  const auto reference = MidoNoteOns(failed);
  // mido has no single timeline for format 2; every other fixture must compare.
  EXPECT_EQ(reference.size(), kFixtures.size() - 1);
  for (const auto& [name, expected] : reference) {
    SCOPED_TRACE(name);
    if (name == "smpte.mid") continue;  // mido reads the SMPTE division as ticks per beat
    const BinaryContentFile f(ReadFixture(name));
    ASSERT_TRUE(f.IsValid()) << f.Error();
    EXPECT_TRUE(f.Warnings().empty()) << f.Warnings().front();
    const std::vector<TimedNoteOn> ours = AllNoteOns(f);
    ASSERT_EQ(ours.size(), expected.size());
    ASSERT_FALSE(ours.empty());
    for (std::size_t i = 0; i < ours.size(); ++i) {
      EXPECT_NEAR(ours[i].seconds, expected[i].seconds, 1e-6) << i;
      EXPECT_EQ(ours[i].channel, expected[i].channel) << i;
      EXPECT_EQ(ours[i].note, expected[i].note) << i;
      EXPECT_EQ(ours[i].velocity, expected[i].velocity) << i;
    }
  }
  EXPECT_EQ(failed, (std::vector<std::string>{"mido_format2.mid"}));
}

TEST(NotesFixtures, SmpteFormat2AndTempoInASecondTrack) {
  // csvmidi, 25 frames of 40 ticks: a tick is a millisecond whatever the tempo says.
  const BinaryContentFile smpte(ReadFixture("smpte.mid"));
  ASSERT_TRUE(smpte.IsValid()) << smpte.Error();
  EXPECT_EQ(smpte.MidiHeader.TimeFormat, MidiTimeFormat::FamesPerSecond);
  EXPECT_EQ(Seconds(smpte), (std::vector<double>{0.0, 0.5, 1.0, 2.5}));

  // mido, format 2: pattern A at 120 bpm, pattern B at 60 bpm, each from its own start.
  const BinaryContentFile f2(ReadFixture("mido_format2.mid"));
  ASSERT_TRUE(f2.IsValid()) << f2.Error();
  EXPECT_EQ(f2.MidiHeader.MidiFormat, MidiFormat::MultiSong);
  EXPECT_EQ(Seconds(f2), (std::vector<double>{0.0, 0.0, 0.5, 1.0, 1.0, 1.5}));

  // csvmidi, format 1: the tempo changes sit in track 2 and time tracks 1 and 3.
  const BinaryContentFile t2(ReadFixture("tempo_track2.mid"));
  ASSERT_TRUE(t2.IsValid()) << t2.Error();
  const std::vector<double> s = Seconds(t2);
  ASSERT_EQ(s.size(), 7u);
  EXPECT_EQ(s[4], 1.25);                         // tick 1440 after 960 ticks at 500000 and 480 at 250000
  EXPECT_DOUBLE_EQ(s[6], 1293333200.0 / 480e6);  // tick 2400, exactly
  // The end of track 1 at tick 2880: 1453333040 units of 1/480 µs, in samples at 44.1 kHz.
  EXPECT_EQ(t2.Tracks[0].midiEvents.back().sampleTime, 133524u);
}

TEST(NotesFixtures, EveryFixtureYieldsAnEasyListInOrder) {
  for (const std::string& name : kFixtures) {
    SCOPED_TRACE(name);
    const BinaryContentFile f(ReadFixture(name));
    const auto r = ContentNoteGenerator::Generate(f, NoteTab::Easy);
    ASSERT_TRUE(r.error.empty()) << r.error;
    ASSERT_FALSE(r.notes->empty());
    for (std::size_t i = 1; i < r.notes->size(); ++i) EXPECT_LE((*r.notes)[i - 1].timeAppear, (*r.notes)[i].timeAppear);
    const auto expert = ContentNoteGenerator::Generate(f, NoteTab::Expert);
    EXPECT_GE(expert.notes->size(), r.notes->size());
  }
}
