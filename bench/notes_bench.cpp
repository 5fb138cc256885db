// Note files: reading and note generation over a corpus of songs, against two other MIDI readers
// doing the equivalent work on the same files in the same run:
//   tiltrun  NoteGeneration::GetNotes (read, tempo map, Easy notes), as the game calls it
//   libsmf   smf_load_from_memory (read and time every event) and a walk over the note-ons
//   mido     MidiFile on the bytes and iteration in time order collecting note-ons (python3)
// The corpus is written at start-up by the project's writer: 36 songs from 4 KB to 3 MB, format 1,
// 6 to 19 tracks with melody, bass, chords, a pad with controller automation, arpeggios, drums, a
// lyrics track, tempo changes and running status. The files go to BUILD/notes_corpus for mido.
//
// Run: ./build/notes_bench [--benchmark_min_time=2] [--no-mido]
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/notes/MidiWriter.h"
#include "game/notes/NoteGeneration.h"

#ifdef TILTRUN_HAVE_LIBSMF
#include <smf.h>
#endif

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Rng {
  std::uint64_t s;
  std::uint32_t Next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(s >> 33);
  }
  int Range(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<std::uint32_t>(hi - lo + 1)); }
};

// One song whose size grows bar by bar until it reaches `target` bytes.
Bytes MakeSong(std::size_t target, int extraTracks, std::uint64_t seed) {
  Rng rng{seed};
  const int tpq = std::array<int, 5>{96, 192, 384, 480, 960}[seed % 5];
  const int bar = 4 * tpq;
  const int sixteenth = tpq / 4;
  MidiWriter w(1, static_cast<std::uint16_t>(tpq));
  MidiTrackWriter& conductor = w.AddTrack();
  conductor.Text(0, 0x03, "Conductor").TimeSignature(0, 4, 2).Tempo(0, 500000);
  MidiTrackWriter& lyrics = w.AddTrack();
  lyrics.Text(0, 0x03, "Words");
  MidiTrackWriter& melody = w.AddTrack();
  melody.Text(0, 0x03, "Melody").Program(0, 0, 73);
  MidiTrackWriter& bass = w.AddTrack();
  bass.Text(0, 0x03, "Bass").Program(0, 1, 33);
  MidiTrackWriter& chords = w.AddTrack();
  chords.Text(0, 0x03, "Piano").Program(0, 2, 0);
  MidiTrackWriter& pad = w.AddTrack();
  pad.Text(0, 0x03, "Strings").Program(0, 3, 48);
  MidiTrackWriter& drums = w.AddTrack();
  drums.Text(0, 0x03, "Drums");
  std::vector<MidiTrackWriter*> arps;
  for (int i = 0; i < extraTracks; ++i) {
    MidiTrackWriter& t = w.AddTrack();
    t.Text(0, 0x03, "Arp " + std::to_string(i)).Program(0, 4 + i % 5, 80 + i);
    arps.push_back(&t);
  }
  // Pending delta of each track since its last event.
  std::map<MidiTrackWriter*, std::uint32_t> gap;
  auto size = [&] {
    std::size_t n = 0;
    for (MidiTrackWriter* t : {&conductor, &lyrics, &melody, &bass, &chords, &pad, &drums}) n += t->Bytes().size();
    for (MidiTrackWriter* t : arps) n += t->Bytes().size();
    return n;
  };
  const int scale[] = {0, 2, 4, 5, 7, 9, 11};
  for (int b = 0; size() < target; ++b) {
    if (b % 8 == 0 && b > 0)
      conductor.Tempo(std::exchange(gap[&conductor], 0), static_cast<std::uint32_t>(rng.Range(400000, 666666)));
    if (b % 16 == 0) conductor.Text(std::exchange(gap[&conductor], 0), 0x06, "part " + std::to_string(b / 16));
    gap[&conductor] += static_cast<std::uint32_t>(bar);
    for (int beat = 0; beat < 4; ++beat) {
      lyrics.Text(std::exchange(gap[&lyrics], 0), 0x05, beat % 2 ? "la " : "da ");
      gap[&lyrics] += static_cast<std::uint32_t>(tpq);
    }
    // Melody: eighths and sixteenths, released by velocity-0 note-ons, with a bend now and then.
    for (int t = 0; t < bar;) {
      const int len = (rng.Next() % 3 == 0) ? sixteenth : 2 * sixteenth;
      const int note = 60 + scale[rng.Range(0, 6)] + 12 * rng.Range(0, 1);
      melody.NoteOn(std::exchange(gap[&melody], 0), 0, note, rng.Range(70, 110));
      std::uint32_t held = static_cast<std::uint32_t>(len);
      if (rng.Next() % 8 == 0) {
        for (int k = 0; k < 6; ++k) {
          melody.Channel(static_cast<std::uint32_t>(len / 8), 0xE0, 0, static_cast<std::uint8_t>(64 + k * 4));
          held -= static_cast<std::uint32_t>(len / 8);
        }
      }
      melody.NoteOn(held, 0, note, 0);
      t += len;
    }
    // Bass: quarters with real note-offs.
    for (int beat = 0; beat < 4; ++beat) {
      const int note = 36 + scale[rng.Range(0, 6)];
      bass.NoteOn(std::exchange(gap[&bass], 0), 1, note, 96).NoteOff(static_cast<std::uint32_t>(tpq), 1, note);
    }
    // Chords: two four-note chords per bar.
    for (int half = 0; half < 2; ++half) {
      const int root = 48 + scale[rng.Range(0, 6)];
      for (int k = 0; k < 4; ++k)
        chords.NoteOn(k == 0 ? std::exchange(gap[&chords], 0) : 0, 2, root + k * 4 - (k == 3), 80);
      for (int k = 0; k < 4; ++k)
        chords.NoteOn(k == 0 ? static_cast<std::uint32_t>(2 * tpq) : 0, 2, root + k * 4 - (k == 3), 0);
    }
    // Pad: one long note per bar under expression automation every sixteenth.
    const int padNote = 60 + scale[rng.Range(0, 6)];
    pad.NoteOn(std::exchange(gap[&pad], 0), 3, padNote, 60);
    for (int s = 0; s < 16; ++s)
      pad.Channel(static_cast<std::uint32_t>(s ? sixteenth : 0), 0xB3, 11,
                  static_cast<std::uint8_t>(rng.Range(40, 127)));
    pad.NoteOn(static_cast<std::uint32_t>(sixteenth), 3, padNote, 0);
    // Drums: kick, snare and hats on sixteenths.
    for (int s = 0; s < 16; ++s) {
      std::uint32_t d = std::exchange(gap[&drums], 0);
      drums.NoteOn(d, 9, 42, rng.Range(50, 90));
      if (s % 8 == 0) drums.NoteOn(0, 9, 36, 110);
      if (s % 8 == 4) drums.NoteOn(0, 9, 38, 105);
      drums.NoteOn(static_cast<std::uint32_t>(sixteenth / 2), 9, 42, 0);
      if (s % 8 == 0) drums.NoteOn(0, 9, 36, 0);
      if (s % 8 == 4) drums.NoteOn(0, 9, 38, 0);
      gap[&drums] = static_cast<std::uint32_t>(sixteenth - sixteenth / 2);
    }
    // Arpeggios: sixteenths, each track in its own register and channel.
    for (std::size_t a = 0; a < arps.size(); ++a) {
      const int ch = 4 + static_cast<int>(a % 5);
      for (int s = 0; s < 16; ++s) {
        const int note = 48 + 12 * static_cast<int>(a % 3) + scale[(s + b) % 7];
        arps[a]
            ->NoteOn(std::exchange(gap[arps[a]], 0), ch, note, 64)
            .NoteOn(static_cast<std::uint32_t>(sixteenth), ch, note, 0);
      }
    }
  }
  for (MidiTrackWriter* t : {&conductor, &lyrics, &melody, &bass, &chords, &pad, &drums}) t->EndOfTrack(gap[t]);
  for (MidiTrackWriter* t : arps) t->EndOfTrack(gap[t]);
  return w.Bytes();
}

struct Corpus {
  std::vector<Bytes> files;
  std::vector<std::string> paths;
  std::size_t bytes = 0;
};

Corpus& TheCorpus() {
  static Corpus corpus = [] {
    Corpus c;
    const std::filesystem::path dir = std::filesystem::path(TILTRUN_BINARY_DIR) / "notes_corpus";
    std::filesystem::create_directories(dir);
    constexpr int kFiles = 36;
    for (int i = 0; i < kFiles; ++i) {
      const double target = 4096.0 * std::pow(768.0, i / double(kFiles - 1));  // 4 KB to 3 MB
      Bytes song = MakeSong(static_cast<std::size_t>(target), i / 3, 1000 + static_cast<std::uint64_t>(i));
      char name[32];
      std::snprintf(name, sizeof name, "song%02d.mid", i);
      const std::string path = (dir / name).string();
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(song.data()), static_cast<std::streamsize>(song.size()));
      c.bytes += song.size();
      c.paths.push_back(path);
      c.files.push_back(std::move(song));
    }
    return c;
  }();
  return corpus;
}

void SetRates(benchmark::State& state, const Corpus& c) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.bytes));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * c.files.size()));
}

void BM_tiltrun(benchmark::State& state) {
  const Corpus& c = TheCorpus();
  std::size_t notes = 0;
  std::size_t failed = 0;
  for (auto _ : state) {
    for (const Bytes& f : c.files) {
      NoteGeneration::GetNotes(
          f, NoteTab::Easy, [&](std::shared_ptr<NoteList> list, float) { notes += list->size(); },
          [&](const std::string&) { ++failed; });
    }
  }
  benchmark::DoNotOptimize(notes);
  state.counters["failed"] = static_cast<double>(failed);
  SetRates(state, c);
}

#ifdef TILTRUN_HAVE_LIBSMF
void BM_libsmf(benchmark::State& state) {
  const Corpus& c = TheCorpus();
  double sum = 0;
  std::size_t failed = 0;
  for (auto _ : state) {
    for (const Bytes& f : c.files) {
      smf_t* smf = smf_load_from_memory(f.data(), static_cast<int>(f.size()));
      if (smf == nullptr) {
        ++failed;
        continue;
      }
      smf_event_t* ev;
      while ((ev = smf_get_next_event(smf)) != nullptr) {
        if (ev->midi_buffer_length == 3 && (ev->midi_buffer[0] & 0xF0) == 0x90 && ev->midi_buffer[2] > 0)
          sum += ev->time_seconds;
      }
      // smf_delete removes events one at a time from the front of each track (quadratic): it
      // would be most of libsmf's time, so it is left out of the measure. Ours includes freeing.
      state.PauseTiming();
      smf_delete(smf);
      state.ResumeTiming();
    }
  }
  benchmark::DoNotOptimize(sum);
  state.counters["failed"] = static_cast<double>(failed);
  SetRates(state, c);
}
#endif

// Keeps the per-iteration time of each benchmark for the closing table.
class Capture : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type == Run::RT_Iteration && r.iterations > 0) {
        seconds[r.run_name.function_name] = r.real_accumulated_time / static_cast<double>(r.iterations);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

// Times mido over the whole corpus once, inside python (interpreter start-up excluded).
double RunMido(const Corpus& c, int& failed) {
  const std::string script = std::string(TILTRUN_BINARY_DIR) + "/notes_corpus/mido_bench.py";
  std::ofstream(script) << "import sys, time, io, mido\n"
                           "datas = [open(p, 'rb').read() for p in sys.argv[1:]]\n"
                           "failed = 0\n"
                           "t0 = time.perf_counter()\n"
                           "for d in datas:\n"
                           "    try:\n"
                           "        mid = mido.MidiFile(file=io.BytesIO(d))\n"
                           "        t = 0.0\n"
                           "        ons = []\n"
                           "        for msg in mid:\n"
                           "            t += msg.time\n"
                           "            if msg.type == 'note_on' and msg.velocity > 0:\n"
                           "                ons.append(t)\n"
                           "    except Exception:\n"
                           "        failed += 1\n"
                           "print(time.perf_counter() - t0, failed)\n";
  std::string cmd = "/usr/bin/python3 " + script;
  for (const std::string& p : c.paths) cmd += " " + p;
  FILE* pipe = popen(cmd.c_str(), "r");
  if (pipe == nullptr) return -1;
  double secs = -1;
  if (std::fscanf(pipe, "%lf %d", &secs, &failed) != 2) secs = -1;
  pclose(pipe);
  return secs;
}

}  // namespace

BENCHMARK(BM_tiltrun)->Unit(benchmark::kMillisecond)->UseRealTime();
#ifdef TILTRUN_HAVE_LIBSMF
BENCHMARK(BM_libsmf)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

int main(int argc, char** argv) {
  bool mido = true;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-mido") == 0) {
      mido = false;
    } else {
      args.push_back(argv[i]);
    }
  }
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
#ifdef TILTRUN_HAVE_LIBSMF
  // libsmf reports every oddity through glib's log; the corpus has none, keep the output readable.
  g_log_set_default_handler([](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
#endif
  const Corpus& c = TheCorpus();
  std::printf("corpus: %zu files, %.1f MB (%zu bytes to %zu bytes)\n", c.files.size(), c.bytes / 1e6,
              c.files.front().size(), c.files.back().size());
  Capture capture;
  benchmark::RunSpecifiedBenchmarks(&capture);
  benchmark::Shutdown();

  struct Row {
    std::string name;
    double seconds;
  };
  std::vector<Row> rows;
  for (const char* name : {"BM_tiltrun", "BM_libsmf"}) {
    if (capture.seconds.count(name)) rows.push_back({name + 3, capture.seconds[name]});
  }
  if (mido) {
    int failed = 0;
    const double s = RunMido(c, failed);
    if (s > 0) rows.push_back({"mido", s});
    if (failed) std::printf("mido failed on %d files\n", failed);
    if (s <= 0) std::printf("mido: could not run /usr/bin/python3 with mido\n");
  }
  std::printf("\n%-8s %12s %10s %12s\n", "reader", "files/s", "MB/s", "tiltrun is");
  const double ours = rows.empty() || rows[0].name != "tiltrun" ? 0 : rows[0].seconds;
  for (const Row& r : rows) {
    std::printf("%-8s %12.1f %10.1f", r.name.c_str(), c.files.size() / r.seconds, c.bytes / 1e6 / r.seconds);
    if (ours > 0 && r.name != "tiltrun") {
      std::printf(" %11.1fx", r.seconds / ours);
    }
    std::printf("\n");
  }
  std::printf("goal: tiltrun >= 100 MB/s on one core, >= 25x libsmf, >= 500x mido\n");
  return 0;
}
