// The default compositions, read back with the tests' own MIDI reader.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/BuildPaths.h"
#include "tests/tools/songforge_fixtures.h"
#include "tools/songforge/Composer.h"
#include "tools/songforge/DefaultSongs.h"
#include "tools/songforge/SongName.h"

namespace {

using songforge_test::ParseSmf;
using songforge_test::Smf;

// Composes the catalog once into a scratch directory and parses each file it wrote. files[i] is
// the parsed form of paths[i], and the tests index the two side by side. dir is declared first, so
// it exists before the constructor composes into it and is destroyed after the other members.
struct Catalog {
  songforge_test::ScratchDir dir;
  std::vector<std::filesystem::path> paths;
  std::vector<Smf> files;
  std::string error;
  Catalog() {
    paths = songforge::ComposeCatalog(dir.Path(), error);
    for (const auto& p : paths) files.push_back(ParseSmf(songforge_test::Slurp(p)));
  }
};

// The static local is built on the first call, so the tests of one process share a single
// composing run, and const keeps one test from changing what the next one reads.
const Catalog& Default() {
  static const Catalog catalog;
  return catalog;
}

// The sections of a file by its markers: name, first tick, end tick.
struct Span {
  std::string name;
  uint64_t from, to;
};
// A section ends where the next marker stands, and the last one runs to the end of track 0.
// Markers at 0 and 1920 with an end tick of 5000 give 0-1920 and 1920-5000. No markers give an
// empty list.
std::vector<Span> Sections(const Smf& smf) {
  std::vector<Span> out;
  const auto& markers = smf.tracks[0].markers;
  for (size_t i = 0; i < markers.size(); ++i) {
    const uint64_t to = i + 1 < markers.size() ? markers[i + 1].first : smf.tracks[0].endTick;
    out.push_back({markers[i].second, markers[i].first, to});
  }
  return out;
}

TEST(SongforgeCompose, WritesAtLeastEightWellFormedSongsWithUsableNames) {
  const Catalog& c = Default();
  ASSERT_TRUE(c.error.empty()) << c.error;
  ASSERT_GE(c.paths.size(), 8u);
  std::set<std::string> names;
  for (size_t i = 0; i < c.paths.size(); ++i) {
    const std::string name = c.paths[i].stem().string();
    EXPECT_EQ(c.paths[i].extension(), ".mid");
    EXPECT_TRUE(songforge::IsValidSongName(name)) << name;
    // insert reports false in second when the name is already in the set, which catches duplicates
    // without another lookup.
    EXPECT_TRUE(names.insert(name).second) << "two songs named " << name;
    const Smf& smf = c.files[i];
    EXPECT_EQ(smf.format, 1) << name;
    EXPECT_EQ(smf.division, 480) << name;
    EXPECT_EQ(smf.tracks[0].name, name) << "the conductor track carries the title";
  }
  EXPECT_EQ(songforge_test::FilesIn(c.dir.Path()).size(), c.paths.size()) << "no stray files";
}

TEST(SongforgeCompose, LengthsTemposAndTempoChanges) {
  const Catalog& c = Default();
  std::set<uint32_t> startTempos;
  int songsWithTempoChanges = 0;
  for (size_t i = 0; i < c.files.size(); ++i) {
    const Smf& smf = c.files[i];
    // Length is taken to the last note-off, so silence after it does not help a song reach the
    // minimum.
    const double seconds = smf.Seconds(smf.LastNoteOff());
    EXPECT_GE(seconds, 70.0) << c.paths[i];
    EXPECT_LE(seconds, 240.0) << c.paths[i];
    ASSERT_TRUE(smf.tempo.count(0)) << "a tempo at the start";
    // Compared as microseconds per quarter note, so tempos that would round to the same bpm still
    // count as different.
    EXPECT_TRUE(startTempos.insert(smf.tempo.at(0)).second) << c.paths[i] << " shares its tempo";
    // A minute is 60e6 microseconds: a stored tempo of 500000 gives 120 bpm.
    const double bpm = 60e6 / smf.tempo.at(0);
    EXPECT_GE(bpm, 80.0);
    EXPECT_LE(bpm, 165.0);
    // Only differing values count. A file that states the same tempo twice has one entry here and
    // no tempo change.
    std::set<uint32_t> distinct;
    for (const auto& [tick, us] : smf.tempo) distinct.insert(us);
    if (distinct.size() > 1) ++songsWithTempoChanges;
  }
  EXPECT_GE(songsWithTempoChanges, 1);
}

TEST(SongforgeCompose, EverySongHasMelodyBassChordsAndDrumsOnTheirChannels) {
  const Catalog& c = Default();
  const std::pair<const char*, int> parts[] = {{"Melody", songforge::kMelodyChannel},
                                               {"Bass", songforge::kBassChannel},
                                               {"Chords", songforge::kChordChannel},
                                               {"Drums", 9}};
  for (size_t i = 0; i < c.files.size(); ++i) {
    for (const auto& [name, channel] : parts) {
      const Smf::Track* t = c.files[i].Named(name);
      // This has to be an ASSERT, because t is dereferenced right below.
      ASSERT_NE(t, nullptr) << c.paths[i] << " has no " << name << " track";
      EXPECT_GT(t->notes.size(), 100u) << c.paths[i] << " " << name;
      EXPECT_EQ(t->programs.size(), 1u) << name << " chooses its instrument once";
      for (const auto& n : t->notes) ASSERT_EQ(n.channel, channel) << c.paths[i] << " " << name;
    }
  }
}

TEST(SongforgeCompose, MelodyAndBassAreSingleLines) {
  const Catalog& c = Default();
  for (size_t i = 0; i < c.files.size(); ++i) {
    for (const char* part : {"Melody", "Bass"}) {
      const auto& notes = c.files[i].Named(part)->notes;
      for (size_t k = 1; k < notes.size(); ++k) {
        // Touching notes are allowed: an off at 480 and the next on at 480 pass, an off at 481
        // fails.
        ASSERT_LE(notes[k - 1].off, notes[k].on)
            << c.paths[i] << " " << part << ": two notes at once at tick " << notes[k].on;
      }
    }
  }
}

TEST(SongforgeCompose, SongsHaveAFormAndTheChorusComesBackNoteForNote) {
  const Catalog& c = Default();
  for (size_t i = 0; i < c.files.size(); ++i) {
    const Smf& smf = c.files[i];
    const std::vector<Span> sections = Sections(smf);
    // A multiset, because the checks below count how often a section name returns.
    std::multiset<std::string> kinds;
    for (const Span& s : sections) kinds.insert(s.name);
    EXPECT_GE(sections.size(), 7u) << c.paths[i];
    EXPECT_EQ(sections.front().name, "Intro") << c.paths[i];
    EXPECT_EQ(sections.back().name, "Outro") << c.paths[i];
    EXPECT_GE(kinds.count("Verse"), 2u) << c.paths[i];
    EXPECT_GE(kinds.count("Chorus"), 3u) << c.paths[i];
    EXPECT_GE(kinds.count("Bridge"), 1u) << c.paths[i];

    // The first two choruses carry the same tune.
    std::vector<std::vector<std::pair<uint64_t, int>>> choruses;
    // Each chorus becomes a list of onset and key, with the onset counted from the start of its
    // section, so a chorus later in the song can equal an earlier one. With a chorus from 7680, a
    // note at 7920 is stored as 240. Note lengths and velocities are not compared.
    for (const Span& s : sections) {
      if (s.name != "Chorus") continue;
      std::vector<std::pair<uint64_t, int>> tune;
      for (const auto& n : smf.Named("Melody")->notes) {
        // The end is exclusive: a note exactly on the next marker belongs to the next section.
        if (n.on >= s.from && n.on < s.to) tune.emplace_back(n.on - s.from, n.key);
      }
      choruses.push_back(tune);
    }
    ASSERT_GE(choruses.size(), 2u);
    // Two empty tunes would compare equal, so the first must be shown to hold notes.
    EXPECT_FALSE(choruses[0].empty());
    EXPECT_EQ(choruses[0], choruses[1]) << c.paths[i];
  }
}

TEST(SongforgeCompose, PitchedNotesStayInTheKeyInEffect) {
  const Catalog& c = Default();
  for (size_t i = 0; i < c.files.size(); ++i) {
    const Smf& smf = c.files[i];
    const auto& keys = smf.tracks[0].keySignatures;
    ASSERT_FALSE(keys.empty()) << c.paths[i];
    int outside = 0, total = 0;
    for (const auto& track : smf.tracks) {
      for (const auto& n : track.notes) {
        // On the drum channel a key number picks an instrument, not a pitch.
        if (n.channel == 9) continue;
        // The last signature at or before the note wins, which relies on the list being in tick
        // order. A change on the note's own tick already applies to it, and a note before the
        // first signature uses the first.
        int sharps = keys.front().second;
        for (const auto& [tick, s] : keys) {
          if (tick <= n.on) sharps = s;
        }
        // Each sharp moves the tonic up a fifth, 7 semitones, and flats are negative. Two sharps
        // give 14 % 12 = 2, D; one flat gives -7, which the added 12 turns into 5, F. A minor key
        // shares its signature with a major one, so its natural scale passes too.
        const int tonic = ((7 * sharps) % 12 + 12) % 12;  // of the major scale with that signature
        const int step = ((n.key - tonic) % 12 + 12) % 12;
        static const std::set<int> kMajor = {0, 2, 4, 5, 7, 9, 11};
        ++total;
        if (!kMajor.count(step)) ++outside;
      }
    }
    // Without a minimum, a song with no pitched notes would pass the next check.
    EXPECT_GT(total, 500) << c.paths[i];
    EXPECT_EQ(outside, 0) << c.paths[i] << ": notes outside the key";
  }
}

TEST(SongforgeCompose, SameSongsEveryRunAndFromTheCommandLine) {
  const auto& plans = songforge::DefaultSongs();
  const Catalog& c = Default();
  // The loop pairs plans[i] with paths[i], so the sizes must agree first.
  ASSERT_EQ(plans.size(), c.paths.size());
  for (size_t i = 0; i < plans.size(); ++i) {
    EXPECT_EQ(songforge::Compose(plans[i]).midi, songforge_test::Slurp(c.paths[i])) << plans[i].name;
  }
  // Another process, another address layout: the same bytes.
  songforge_test::ScratchDir other;
  // The child's standard output, the list of paths, is caught in a file beside the songs.
  const std::string command = std::string(TILTRUN_BINARY_DIR) + "/tools/songforge/songforge compose --out " +
                              other.Path().string() + " > " + (other / "list.txt").string() + " 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream list(other / "list.txt");
  std::vector<std::string> printed;
  for (std::string line; std::getline(list, line);) printed.push_back(line);
  ASSERT_EQ(printed.size(), c.paths.size()) << "compose prints one path per song";
  for (size_t i = 0; i < c.paths.size(); ++i) {
    EXPECT_EQ(std::filesystem::path(printed[i]).filename(), c.paths[i].filename()) << "in catalog order";
    EXPECT_EQ(songforge_test::Slurp(printed[i]), songforge_test::Slurp(c.paths[i])) << printed[i];
  }
}

}  // namespace
