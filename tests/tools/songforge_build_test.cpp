// `songforge build` end to end: a short piece rendered with FluidSynth, encoded by LAME and read
// back with libmpg123 the way the game reads it; and the inputs it must refuse.
#include <gtest/gtest.h>
#include <mpg123.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "game/notes/MidiWriter.h"
#include "tests/tools/songforge_fixtures.h"
#include "tools/songforge/CatalogBuilder.h"
#include "tools/songforge/SongName.h"

namespace {

using songforge_test::FilesIn;
using songforge_test::ScratchDir;
using songforge_test::Slurp;
using songforge_test::Spit;

// Five seconds of music: silence, then at exactly 3.000 s (after a tempo change at 1.000 s)
// a snare and a piano chord, a short bass line, and the last note ending at 4.000 s.
std::vector<uint8_t> ProbePiece() {
  TimedMidiTrack conductor("Probe");
  // Ticks are 480 to the quarter note, and a tempo is given in microseconds per quarter: 500000
  // makes 960 ticks a second, 1000000 makes 480.
  conductor.Tempo(0, 500000);     // 120 bpm: tick 960 = 1.000 s
  conductor.Tempo(960, 1000000);  // 60 bpm: 480 ticks a second from there
  TimedMidiTrack piano("Piano");
  piano.ProgramChange(0, 0, 0);
  // Tick 1920 is 960 ticks past the tempo change, so 1.000 s + 960 / 480 = 3.000 s. A reader that
  // ignored the change would put the chord at 2.000 s, which the onset check would catch.
  for (int key : {60, 64, 67}) piano.Note(1920, 240, 0, key, 120);  // 3.000 s
  piano.Note(2160, 240, 0, 72, 100);                                // ends 4.000 s
  TimedMidiTrack bass("Bass");
  bass.ProgramChange(0, 1, 33);
  // Ends at tick 2400, together with the last piano note: 1.000 s + 1440 / 480 = 4.000 s. The
  // length checks count the ring and the fade from there.
  bass.Note(1920, 480, 1, 36, 110);
  TimedMidiTrack drums("Drums");
  // Channel 9, counted from 0, is the General MIDI drum channel, and key 38 on it is a snare. Its
  // sharp attack gives the onset search a clear edge.
  drums.Note(1920, 60, 9, 38, 127);
  return WriteSmf({conductor, piano, bass, drums}, 480);
}

// The result of one decode. The samples are interleaved by channel, and error stays empty when the
// whole file was read.
struct Decoded {
  long rate = 0;
  int channels = 0;
  std::vector<int16_t> samples;
  std::string error;
  // One frame holds one sample for each channel. Before a format is known channels is 0, and the
  // guard avoids dividing by it.
  size_t Frames() const { return channels ? samples.size() / channels : 0; }
};

// Decodes like the game: libmpg123 with gapless decoding, 16-bit output.
Decoded DecodeMp3(const std::filesystem::path& path) {
  Decoded d;
  mpg123_handle* h = mpg123_new(nullptr, nullptr);
  // Gapless decoding drops the delay and padding that MP3 encoding adds. Without it the frame
  // count and the onset time would not match the rendered audio.
  mpg123_param(h, MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0);
  if (mpg123_open(h, path.c_str()) != MPG123_OK) {
    d.error = mpg123_strerror(h);
    mpg123_delete(h);
    return d;
  }
  int encoding = 0;
  mpg123_getformat(h, &d.rate, &d.channels, &encoding);
  // Clears the accepted output formats and then allows just the file's own rate and channel count
  // in 16 bits, so the buffer can be read as int16_t below.
  mpg123_format_none(h);
  mpg123_format(h, d.rate, d.channels, MPG123_ENC_SIGNED_16);
  std::vector<unsigned char> buf(1 << 16);
  for (;;) {
    size_t got = 0;
    const int rc = mpg123_read(h, buf.data(), buf.size(), &got);
    const auto* s = reinterpret_cast<const int16_t*>(buf.data());
    // The data is kept before rc is looked at, because a read can hand over its last bytes along
    // with a status other than MPG123_OK. `got` counts bytes, two to a sample.
    d.samples.insert(d.samples.end(), s, s + got / 2);
    if (rc == MPG123_DONE) break;
    // MPG123_NEW_FORMAT announces the stream's format and is no failure, so reading goes on.
    if (rc != MPG123_OK && rc != MPG123_NEW_FORMAT) {
      d.error = mpg123_plain_strerror(rc);
      break;
    }
  }
  mpg123_close(h);
  mpg123_delete(h);
  return d;
}

TEST(SongforgeBuild, RendersEncodesCopiesAndWritesTheSongTable) {
  if (!songforge::CanRender()) GTEST_SKIP() << "built without FluidSynth";
  ScratchDir work;
  const std::vector<uint8_t> midi = ProbePiece();
  Spit(work / "Probe.mid", midi);

  songforge::BuildOptions options;
  options.midiFiles = {work / "Probe.mid"};
  options.outDir = work / "catalog";
  options.baseUrl = "http://127.0.0.1:8765/songs";  // the missing '/' is added
  std::vector<songforge::CatalogEntry> entries;
  std::string error;
  // Has to exist before the build starts, as the checks after it look for lines logged during the
  // build.
  engine::LogCapture log;
  ASSERT_TRUE(songforge::BuildCatalog(options, entries, error)) << error;
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Probe:"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "LUFS integrated, true peak"));
  EXPECT_EQ(log.Count("fluidsynth:"), 0) << "the soundfont has every instrument used";

  const auto out = work / "catalog";
  EXPECT_EQ(FilesIn(out), (std::vector<std::string>{"Probe.bin", "Probe.mp3", "catalog.json", "song.txt"}))
      << "no temporary files are left";
  EXPECT_EQ(Slurp(out / "Probe.bin"), midi) << "the note file is the MIDI file, byte for byte";

  const auto table = Slurp(out / "song.txt");
  const std::string text(table.begin(), table.end());
  // Skips the first line, whose text is not checked here. The rest must match exactly, tabs and
  // final newline included.
  const size_t line2 = text.find('\n') + 1;
  EXPECT_EQ(text.substr(line2), "Index\tName\tLink\n1\tProbe\thttp://127.0.0.1:8765/songs/Probe.mp3\n");

  // The audio as the game sees it.
  const Decoded d = DecodeMp3(out / "Probe.mp3");
  ASSERT_TRUE(d.error.empty()) << d.error;
  EXPECT_EQ(d.rate, 44100);
  EXPECT_EQ(d.channels, 2);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(d.Frames(), entries[0].frames) << "gapless: exactly the frames that were encoded";
  const double seconds = static_cast<double>(d.Frames()) / d.rate;
  const songforge::RenderOptions render;
  // The last note ends at 4.000 s. The file must run on for at least the fade and at most the
  // longest release plus the fade, with 1 ms of slack on either side.
  EXPECT_GE(seconds, 4.0 + render.fade - 0.001) << "the ring of the last note and the fade are kept";
  EXPECT_LE(seconds, 4.0 + render.maxRelease + render.fade + 0.001) << "the silent tail is cut";

  // Nothing before the hit at 3.000 s; the hit lands there.
  size_t onset = 0;
  // Looks for the first frame where either channel reaches 330, about 1 % of the 16-bit full
  // scale. If none does, onset stops at the end of the audio and the check for 3.000 s fails.
  while (onset < d.Frames() && std::abs(d.samples[2 * onset]) < 330 && std::abs(d.samples[2 * onset + 1]) < 330) {
    ++onset;
  }
  const double onsetSeconds = static_cast<double>(onset) / d.rate;
  EXPECT_NEAR(onsetSeconds, 3.000, 0.004) << "audio and MIDI time agree";
  // The last 10 ms are faded out.
  int tail = 0;
  // 882 samples are 441 frames of two channels, which is 10 ms at 44100 Hz.
  for (size_t i = d.samples.size() - 882; i < d.samples.size(); ++i) tail = std::max(tail, std::abs(d.samples[i]));
  EXPECT_LT(tail, 100);

  // The catalog's loudness, measured again on the decoded MP3: -16 LUFS, true peaks under -1 dBTP.
  std::vector<float> heard(d.samples.size());
  // Dividing by 32768 brings 16-bit samples into the range from -1 up to just under 1.
  for (size_t i = 0; i < heard.size(); ++i) heard[i] = static_cast<float>(d.samples[i]) / 32768.0f;
  songforge::LoudnessFigures loud;
  ASSERT_TRUE(songforge::MeasureLoudness(heard, 2, d.rate, loud, error)) << error;
  EXPECT_NEAR(loud.integratedLufs, -16.0, 1.0);
  EXPECT_LE(loud.truePeakDbtp, -1.0 + 0.05);  // 16-bit decoding rounds a little differently
  // The figure stored in the entry is held to 0.1 of the one measured here, much tighter than the
  // 1.0 allowed around the target.
  EXPECT_NEAR(entries[0].lufs, loud.integratedLufs, 0.1);

  const auto json = Slurp(out / "catalog.json");
  const auto doc = nlohmann::json::parse(json.begin(), json.end());
  ASSERT_EQ(doc["songs"].size(), 1u);
  const auto& song = doc["songs"][0];
  EXPECT_EQ(song["name"], "Probe");
  // The piece drops to 60 bpm after one second, yet 120 is expected: the tempo it opens with.
  EXPECT_DOUBLE_EQ(song["bpm"].get<double>(), 120.0);
  EXPECT_NEAR(song["seconds"].get<double>(), seconds, 1e-6);
  EXPECT_EQ(song["link"], "http://127.0.0.1:8765/songs/Probe.mp3");
}

TEST(SongforgeBuild, RefusesBadInputBeforeWritingAnything) {
  ScratchDir work;
  const std::vector<uint8_t> midi = ProbePiece();
  std::filesystem::create_directories(work / "a");
  std::filesystem::create_directories(work / "b");
  Spit(work / "Good.mid", midi);
  Spit(work / "Bad Name.mid", midi);
  // The twins sit in separate folders so that both can exist even on a file system that ignores
  // case.
  Spit(work / "a" / "Twin.mid", midi);
  Spit(work / "b" / "twin.mid", midi);
  Spit(work / "Text.mid", {'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't', '\n'});
  // The first 40 bytes hold the whole 14-byte MIDI header and break off within the tracks, so the
  // file starts like a proper one.
  Spit(work / "Cut.mid", std::vector<uint8_t>(midi.begin(), midi.begin() + 40));
  // A well-formed file with one track and no notes, to tell "plays no notes" from "not a MIDI
  // file".
  Spit(work / "Silent.mid", WriteSmf({TimedMidiTrack("Silent")}, 480));

  struct Case {
    const char* what;
    std::vector<std::string> files;
    std::string baseUrl;
    std::string soundfont;
    std::string expected;
  };
  const std::string ok = "http://127.0.0.1:8765/";
  // Paths are relative to the scratch folder, and `expected` is a part of the error message. The
  // first case lists a good file ahead of the bad one: even then the output folder must not
  // appear, so a song cannot be written before the others have been checked.
  const Case cases[] = {
      {"space in the name", {"Good.mid", "Bad Name.mid"}, ok, "", "the name holds a space"},
      {"names equal but for case", {"a/Twin.mid", "b/twin.mid"}, ok, "", "a second song named twin"},
      {"not MIDI", {"Text.mid"}, ok, "", "not a MIDI file"},
      {"cut short", {"Cut.mid"}, ok, "", "Cut.mid"},
      {"no notes", {"Silent.mid"}, ok, "", "plays no notes"},
      {"missing file", {"Gone.mid"}, ok, "", "Gone.mid"},
      {"base URL with .mp3", {"Good.mid"}, "http://cdn.mp3.example/", "", "\".mp3\""},
      {"base URL with a space", {"Good.mid"}, "http://host/my songs/", "", "white space"},
      {"base URL without scheme", {"Good.mid"}, "127.0.0.1:8765/", "", "no scheme"},
      {"soundfont missing", {"Good.mid"}, ok, "/nonexistent/none.sf2", "none.sf2"},
  };
  for (const Case& c : cases) {
    songforge::BuildOptions options;
    for (const auto& f : c.files) options.midiFiles.push_back(work / f);
    options.outDir = work / "out";
    options.baseUrl = c.baseUrl;
    options.render.soundfont = c.soundfont;
    // Made anew for each case, so a message left by an earlier one cannot satisfy the check.
    std::vector<songforge::CatalogEntry> entries;
    std::string error;
    EXPECT_FALSE(songforge::BuildCatalog(options, entries, error)) << c.what;
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
    EXPECT_FALSE(std::filesystem::exists(work / "out")) << c.what << ": nothing is written";
  }
}

TEST(SongforgeBuild, AFailedEncodeLeavesNoPartialFilesAndNoTable) {
  if (!songforge::CanRender()) GTEST_SKIP() << "built without FluidSynth";
  ScratchDir work;
  Spit(work / "Probe.mid", ProbePiece());
  songforge::BuildOptions options;
  options.midiFiles = {work / "Probe.mid"};
  options.outDir = work / "out";
  options.baseUrl = "http://127.0.0.1:8765/";
  // The input itself is good and just the encoder is missing, so the build gets past the checks on
  // its input and fails later. Here the output folder may exist, but no file may be left in it.
  options.mp3.lame = (work / "no-such-encoder").string();
  std::vector<songforge::CatalogEntry> entries;
  std::string error;
  EXPECT_FALSE(songforge::BuildCatalog(options, entries, error));
  EXPECT_NE(error.find("no-such-encoder"), std::string::npos) << error;
  EXPECT_EQ(FilesIn(work / "out"), std::vector<std::string>{}) << "no MP3, no scratch WAV, no table";
}

TEST(SongforgeBuild, SongNames) {
  for (const char* ok : {"NeonDrift", "Song_2", "a-b", "X"}) EXPECT_TRUE(songforge::IsValidSongName(ok)) << ok;
  // The names are std::string, not C strings, so that one can carry a NUL: the explicit length 5
  // covers N, u, l, the NUL and x. The name of 65 letters is one over the limit of 64.
  const std::pair<std::string, const char*> bad[] = {
      {"", "empty"},
      {"a/b", "path separator"},
      {"a\\b", "path separator"},
      {"..", "dot"},
      {"Song.mp3", "dot"},
      {"Neon Drift", "space"},
      {"Tab\tName", "control character"},
      {std::string("Nul\0x", 5), "control character"},
      {"Bell\x07", "control character"},
      {"-rf", "starts with '-'"},
      {"Caf\xC3\xA9", "character"},
      {std::string(65, 'a'), "longer than 64"},
  };
  for (const auto& [name, why] : bad) {
    EXPECT_NE(songforge::SongNameProblem(name).find(why), std::string::npos)
        << name << ": " << songforge::SongNameProblem(name);
  }
}

TEST(SongforgeBuild, BaseUrls) {
  // A missing final slash is added and one already there is not doubled. The http, https and file
  // schemes are all accepted.
  const std::pair<std::string, std::string> good[] = {
      {"http://127.0.0.1:8765/", "http://127.0.0.1:8765/"},
      {"http://127.0.0.1:8765", "http://127.0.0.1:8765/"},
      {"https://cdn.example.com/tiltrun/v2", "https://cdn.example.com/tiltrun/v2/"},
      {"file:///srv/songs/", "file:///srv/songs/"},
  };
  for (const auto& [in, expected] : good) {
    std::string out, error;
    EXPECT_TRUE(songforge::NormalizeBaseUrl(in, out, error)) << in << ": " << error;
    EXPECT_EQ(out, expected);
  }
  const std::vector<std::string> bad = {
      "", "songs/", "http://a.MP3.host/", "http://host/\tx", "http://h/\n", std::string("http://h/\0x", 11)};
  for (const std::string& url : bad) {
    std::string out, error;
    EXPECT_FALSE(songforge::NormalizeBaseUrl(url, out, error)) << url;
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
