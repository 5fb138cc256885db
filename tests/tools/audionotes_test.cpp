// Notes found in the audio of real MP3s: a song of our own composing (with tempo changes) rendered
// by the synthesiser and encoded by lame, its copies degraded by sox, and the files a player may
// drop in that make no level.
#include "game/audionotes/AudioNotes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/BuildPaths.h"
#include "game/notes/AllNoteOns.h"
#include "game/notes/BinaryContentFile.h"
#include "game/notes/ContentNoteGenerator.h"
#include "game/notes/MidiWriter.h"
#include "game/notes/NoteFilter.h"
#include "tests/tools/songforge_fixtures.h"
#include "tools/songforge/Mp3Encoder.h"
#include "tools/songforge/Renderer.h"

namespace {

namespace fs = std::filesystem;
using songforge_test::ScratchDir;

constexpr int kTpq = 480;

// 4/4 in three sections of different tempo: drums, a bass on every beat and a lead that rests now
// and then and plays eighths in places. The beats (every quarter note) in seconds come with it.
struct Composition {
  std::vector<std::uint8_t> midi;
  std::vector<double> beats;
  double lastOff = 0;
};

Composition Compose() {
  struct Section {
    int bpm, bars;
  };
  const Section sections[] = {{96, 14}, {132, 18}, {112, 14}};
  TimedMidiTrack lead("melody"), bass("bass"), drums("drums"), tempo("tempo");
  lead.ProgramChange(0, 0, 73);  // flute
  bass.ProgramChange(0, 1, 33);
  Composition c;
  std::uint64_t tick = 0;
  double seconds = 0;
  const int scale[] = {72, 74, 76, 77, 79, 81, 83, 84};
  unsigned seed = 7;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (const Section& s : sections) {
    tempo.Tempo(static_cast<std::uint32_t>(tick), static_cast<std::uint32_t>(60000000 / s.bpm));
    const double beat = 60.0 / s.bpm;
    for (int bar = 0; bar < s.bars; ++bar) {
      for (int q = 0; q < 4; ++q) {
        const auto at = static_cast<std::uint32_t>(tick + static_cast<std::uint64_t>(q) * kTpq);
        c.beats.push_back(seconds + q * beat);
        drums.Note(at, kTpq / 4, 9, q % 2 ? 38 : 36, 100);
        drums.Note(at, kTpq / 4, 9, 42, 60);
        drums.Note(at + kTpq / 2, kTpq / 4, 9, 42, 50);
        bass.Note(at, kTpq - 40, 1, 36 + scale[(bar + q) % 4] - 72, 90);
        const unsigned pick = next() % 8;
        if (bar % 4 == 3 && q >= 2) continue;  // the lead breathes at the end of a phrase
        lead.Note(at, pick < 2 ? kTpq / 2 - 20 : kTpq - 40, 0, scale[pick], 110);
        if (pick < 2) lead.Note(at + kTpq / 2, kTpq / 2 - 20, 0, scale[(pick + 2) % 8], 100);
      }
      tick += 4 * kTpq;
      seconds += 4 * beat;
    }
  }
  c.lastOff = seconds;
  MidiWriter w(1, kTpq);
  for (TimedMidiTrack* t : {&tempo, &lead, &bass, &drums}) t->WriteTo(w.AddTrack());
  c.midi = w.Bytes();
  return c;
}

// Matches of `found` to `truth` within `tol` seconds, one to one.
std::size_t Matches(const std::vector<double>& found, std::vector<double> truth, double tol) {
  std::sort(truth.begin(), truth.end());
  std::vector<bool> used(truth.size(), false);
  std::size_t m = 0;
  for (double x : found) {
    auto it = std::lower_bound(truth.begin(), truth.end(), x - tol);
    for (; it != truth.end() && *it <= x + tol; ++it) {
      const auto i = static_cast<std::size_t>(it - truth.begin());
      if (!used[i]) {
        used[i] = true;
        ++m;
        break;
      }
    }
  }
  return m;
}
double FScore(const std::vector<double>& found, const std::vector<double>& truth, double tol) {
  const double m = static_cast<double>(Matches(found, truth, tol));
  return found.empty() || truth.empty() ? 0 : 2 * m / static_cast<double>(found.size() + truth.size());
}
std::vector<double> Times(NoteList notes) {
  FilterNotes(notes, 0.8f);
  std::vector<double> t;
  for (const NoteData& n : notes) t.push_back(n.timeAppear);
  return t;
}
double ShareNear(const std::vector<double>& found, std::vector<double> truth, double tol) {
  std::sort(truth.begin(), truth.end());
  std::size_t near = 0;
  for (double x : found) {
    auto it = std::lower_bound(truth.begin(), truth.end(), x - tol);
    if (it != truth.end() && *it <= x + tol) ++near;
  }
  return found.empty() ? 0 : static_cast<double>(near) / static_cast<double>(found.size());
}

int Shell(const std::string& command) { return std::system(command.c_str()); }

class AudioNotesSong : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!songforge::CanRender() || songforge::FindSoundfont().empty() || Shell("command -v lame >/dev/null") != 0)
      return;
    dir_ = new ScratchDir();
    song_ = Compose();
    songforge::RenderOptions o;
    o.soundfont = songforge::FindSoundfont();
    std::string error;
    if (!songforge::RenderMidi(song_.midi, song_.lastOff, o, pcm_, error)) {
      ADD_FAILURE() << error;
      return;
    }
    if (!songforge::EncodeMp3(pcm_, *dir_ / "own.mp3", {}, error)) ADD_FAILURE() << error;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    if (!dir_) GTEST_SKIP() << "no synthesiser, soundfont or lame here";
  }
  static std::vector<double> AllNotes() {
    std::vector<double> t;
    for (const TimedNoteOn& n : AllNoteOns(BinaryContentFile(song_.midi))) t.push_back(n.seconds);
    return t;
  }
  static ScratchDir* dir_;
  static Composition song_;
  static songforge::Pcm pcm_;
};
ScratchDir* AudioNotesSong::dir_ = nullptr;
Composition AudioNotesSong::song_;
songforge::Pcm AudioNotesSong::pcm_;

TEST_F(AudioNotesSong, ObstaclesSitOnNotesAndBeatsFollowTheTempoChanges) {
  audionotes::AudioNotes r;
  std::string error;
  audionotes::AnalyseOptions options;
  std::vector<float> shares;
  options.progress = [&](float s) {
    shares.push_back(s);
    return true;
  };
  ASSERT_TRUE(audionotes::AnalyseMp3((*dir_ / "own.mp3").string(), r, error, options)) << error;
  ASSERT_TRUE(std::is_sorted(r.notes.begin(), r.notes.end(),
                             [](const NoteData& a, const NoteData& b) { return a.timeAppear < b.timeAppear; }));
  const std::vector<double> ours = Times(r.notes);
  EXPECT_GE(ShareNear(ours, AllNotes(), 0.05), 0.99);
  const double perSecond = static_cast<double>(ours.size()) / r.seconds;
  EXPECT_GE(perSecond, 0.5);
  EXPECT_LE(perSecond, 1.25);
  const ContentNoteGenerator::Result game =
      ContentNoteGenerator::Generate(BinaryContentFile(song_.midi), NoteTab::Easy);
  ASSERT_TRUE(game.notes);
  EXPECT_GE(FScore(ours, Times(*game.notes), 0.05), 0.6);
  // The notes come spaced as the run thins them, so every one becomes an obstacle, and they match
  // the obstacles the run makes of the MIDI file's notes.
  NoteList thinned = r.notes, gameThinned = *game.notes;
  FilterNotes(thinned, 0.8f);
  FilterNotes(gameThinned, 0.8f);
  EXPECT_EQ(thinned.size(), r.notes.size());
  EXPECT_GE(FScore(ours, Times(gameThinned), 0.05), 0.6);
  const std::vector<double> beats(r.beats.begin(), r.beats.end());
  EXPECT_GE(FScore(beats, song_.beats, 0.07), 0.9);
  // The tempo is found in each of the three sections.
  for (auto [at, bpm] : {std::pair{15.0, 96.0}, std::pair{50.0, 132.0}, std::pair{95.0, 112.0}}) {
    float found = 0;
    for (const audionotes::TempoSection& t : r.tempo)
      if (t.start <= at) found = t.bpm;
    EXPECT_NEAR(found, bpm, bpm * 0.04) << "at " << at << " s";
  }
  ASSERT_FALSE(shares.empty());
  EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
  EXPECT_FLOAT_EQ(shares.back(), 1.0f);
}

TEST_F(AudioNotesSong, DegradedCopiesStillPutObstaclesOnNotes) {
  if (Shell("command -v sox >/dev/null") != 0) GTEST_SKIP() << "no sox";
  const fs::path wav = *dir_ / "own.wav";
  songforge_test::Spit(wav, songforge::WavBytes(pcm_));
  const std::string in = wav.string(), d = dir_->Path().string();
  const struct {
    const char* name;
    std::string effect;
  } cases[] = {
      {"reverb", "sox " + in + " " + d + "/reverb.wav reverb 60 50 100"},
      {"compand", "sox " + in + " " + d + "/compand.wav compand 0.01,0.2 6:-60,-40,-10 -6 -90 0.05"},
      {"noise", "sox " + in + " " + d + "/n.wav synth whitenoise vol 0.06 && sox -m " + in + " " + d + "/n.wav " + d +
                    "/noise.wav"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Shell(c.effect + " 2>/dev/null"), 0) << c.name;
    const std::string mp3 = d + "/" + c.name + ".mp3";
    ASSERT_EQ(Shell("lame --quiet -V 4 " + d + "/" + c.name + ".wav " + mp3), 0) << c.name;
    audionotes::AudioNotes r;
    std::string error;
    ASSERT_TRUE(audionotes::AnalyseMp3(mp3, r, error)) << c.name << ": " << error;
    const std::vector<double> ours = Times(r.notes);
    EXPECT_GE(ShareNear(ours, AllNotes(), 0.05), 0.95) << c.name;
    EXPECT_GE(static_cast<double>(ours.size()) / r.seconds, 0.5) << c.name;
  }
}

// The result is kept beside the song, whole or not at all, and only for the very file it was made
// from.
TEST_F(AudioNotesSong, TheResultIsKeptBesideTheSongForThatFileOnly) {
  const fs::path song = *dir_ / "kept" / "song.mp3";
  fs::create_directories(song.parent_path());
  fs::copy_file(*dir_ / "own.mp3", song);
  audionotes::AudioNotes first, second;
  std::string error;
  bool cached = true;
  ASSERT_TRUE(audionotes::NotesForMp3(song.string(), first, error, &cached)) << error;
  EXPECT_FALSE(cached);
  EXPECT_TRUE(fs::exists(audionotes::CachePathFor(song.string())));
  ASSERT_TRUE(audionotes::NotesForMp3(song.string(), second, error, &cached)) << error;
  EXPECT_TRUE(cached);
  ASSERT_EQ(second.notes.size(), first.notes.size());
  for (std::size_t i = 0; i < first.notes.size(); ++i)
    EXPECT_NEAR(second.notes[i].timeAppear, first.notes[i].timeAppear, 1e-5);
  EXPECT_NEAR(second.bpm, first.bpm, 1e-3);

  // Touched since: analysed again.
  fs::last_write_time(song, fs::last_write_time(song) + std::chrono::seconds(5));
  ASSERT_TRUE(audionotes::NotesForMp3(song.string(), second, error, &cached)) << error;
  EXPECT_FALSE(cached);

  // A cache cut short is no cache.
  const std::vector<std::uint8_t> bytes = songforge_test::Slurp(audionotes::CachePathFor(song.string()));
  std::string why;
  audionotes::AudioNotes parsed;
  EXPECT_TRUE(audionotes::ParseCache(bytes.data(), bytes.size(), nullptr, parsed, why)) << why;
  EXPECT_FALSE(audionotes::ParseCache(bytes.data(), bytes.size() * 2 / 3, nullptr, parsed, why));

  // A folder the game cannot write: the level is still made, nothing is left there, and the
  // message says why it will be analysed again.
  if (geteuid() != 0) {
    const fs::path locked = *dir_ / "locked";
    fs::create_directories(locked);
    fs::copy_file(*dir_ / "own.mp3", locked / "song.mp3");
    ::chmod(locked.c_str(), 0555);
    audionotes::AudioNotes r;
    EXPECT_TRUE(audionotes::NotesForMp3((locked / "song.mp3").string(), r, error, &cached)) << error;
    EXPECT_NE(r.warning.find("cannot be written"), std::string::npos) << r.warning;
    EXPECT_EQ(songforge_test::FilesIn(locked), std::vector<std::string>{"song.mp3"});
    ::chmod(locked.c_str(), 0755);
  }
}

// A run of an MP3 with no note file plays the notes found in it, to the end, with the bot.
TEST_F(AudioNotesSong, PlayWithoutANoteFilePlaysTheNotesFoundInTheAudio) {
  const fs::path song = *dir_ / "play" / "own.mp3";
  fs::create_directories(song.parent_path());
  fs::copy_file(*dir_ / "own.mp3", song);
  const std::string cmd = std::string(TILTRUN_BINARY_DIR) + "/tiltrun play --headless --catalog-url file:///nowhere " +
                          "--data-dir " + (*dir_ / "play" / "data").string() + " --mp3 " + song.string() +
                          " 2>/dev/null";
  FILE* pipe = popen(cmd.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  ASSERT_EQ(pclose(pipe), 0) << out;
  EXPECT_NE(out.find("\"finished\":true"), std::string::npos) << out;
  audionotes::AudioNotes kept;
  std::string error;
  ASSERT_TRUE(audionotes::ReadCache(audionotes::CachePathFor(song.string()), nullptr, kept, error)) << error;
  NoteList thinned = kept.notes;
  FilterNotes(thinned, 0.8f);
  EXPECT_NE(out.find("\"notes\":" + std::to_string(thinned.size()) + ","), std::string::npos) << out;
}

// Onset strength made frame by frame, a pulse of eighths with accents: where a figure of three
// eighths runs over a beat of two (as in a 3+3+2 riff), the beat is still the two eighths, the
// quarter note the song is counted in, though the figure repeats as strongly; a plain 4/4 and a
// shuffle (eighths in threes within each beat) keep their quarter note.
TEST(BeatNotesMeter, TheBeatIsTheQuarterNoteUnderAFigureOfThreeEighths) {
  struct Case {
    const char* name;
    double eighth;  // seconds
    int figure;     // eighths between the accents of a figure
    int beat;       // eighths to a beat
    int bar;        // eighths to a bar
    double bpm;     // of the beat
  };
  const Case cases[] = {
      {"three over two", 1.0 / 6, 3, 2, 8, 180},
      {"plain 4/4", 0.25, 8, 2, 8, 120},
      {"shuffle", 0.5 / 3, 6, 3, 12, 120},
  };
  for (const Case& c : cases) {
    audionotes::BeatNotes beats(0.01);
    std::vector<float> odf(6000, 0.05f);
    for (int k = 0;; ++k) {
      const auto f = static_cast<std::size_t>(std::lround(k * c.eighth / 0.01));
      if (f + 2 >= odf.size()) break;
      const float v =
          0.3f + (k % c.figure == 0 ? 0.6f : 0.0f) + (k % c.beat == 0 ? 0.7f : 0.0f) + (k % c.bar == 0 ? 0.2f : 0.0f);
      odf[f] = v;
      odf[f + 1] = v / 2;
      odf[f + 2] = v / 4;
    }
    for (float v : odf) beats.Push(v, v);
    beats.Finish();
    EXPECT_NEAR(beats.MainBpm(), c.bpm, c.bpm * 0.03) << c.name;
  }
}

// Files that make no level: each is refused with a message naming it and what is wrong, and no
// result is kept for it.
TEST(AudioNotesBadInput, FilesThatMakeNoLevelAreRefusedWithAReason) {
  if (Shell("command -v lame >/dev/null") != 0) GTEST_SKIP() << "no lame";
  ScratchDir dir;
  const std::string d = dir.Path().string();
  auto encode = [&](const std::string& name, double seconds, auto sample) {
    songforge::Pcm pcm;
    pcm.samples.resize(static_cast<std::size_t>(seconds * pcm.sampleRate) * 2);
    for (std::size_t f = 0; f < pcm.Frames(); ++f)
      pcm.samples[2 * f] = pcm.samples[2 * f + 1] = sample(static_cast<double>(f) / pcm.sampleRate);
    std::string error;
    EXPECT_TRUE(songforge::EncodeMp3(pcm, dir / name, {}, error)) << error;
  };
  encode("silence.mp3", 40, [](double) { return std::int16_t{0}; });
  encode("tone.mp3", 40, [](double t) { return static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * 440 * t)); });
  // Clicks every half second: a clear beat, but only five seconds of it.
  encode("short.mp3", 5, [](double t) { return static_cast<std::int16_t>(std::fmod(t, 0.5) < 0.01 ? 20000 : 0); });
  songforge_test::Spit(dir / "text.mp3", std::vector<std::uint8_t>(5000, 'x'));
  const struct {
    const char* file;
    const char* says;
  } cases[] = {
      {"silence.mp3", "cannot make a level"},
      {"tone.mp3", "cannot make a level"},
      {"short.mp3", "at least"},
      {"text.mp3", "not an MP3"},
      {"missing.mp3", "missing.mp3"},
  };
  for (const auto& c : cases) {
    audionotes::AudioNotes r;
    std::string error;
    EXPECT_FALSE(audionotes::NotesForMp3(d + "/" + c.file, r, error)) << c.file;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.file << ": " << error;
    EXPECT_NE(error.find(c.file), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(audionotes::CachePathFor(d + "/" + c.file))) << c.file;
  }
}

}  // namespace
