// Note files from disk: how fast the reader gets every event of every track plus the time of
// every note-on, and how fast the game's own path goes (one track read, the Easy tab), beside two
// other MIDI readers doing the first job on the same files in the same run:
//   all events  read the file, BinaryContentFile (every track's events), AllNoteOns
//   game path   read the file, NoteGeneration::GetNotes(Easy) as the song pipeline calls it
//   libsmf      read the file, smf_load_from_memory, every event in time order collecting the
//               note-ons' seconds, smf_delete (a caller must free what it loaded, so it is timed)
//   mido        read the file, MidiFile, iteration in time order collecting note-on times (python3,
//               the interpreter's start-up left out)
// The C++ readers make passes over the whole list in turn (each for a fifth of --min-time at a
// time) until each has made three and spent --min-time seconds; the median pass counts. Files
// are read from disk inside every pass (the page cache serves them after the first).
//
//   build/notes_bench [--min-time S] [--no-mido] [--no-libsmf] [DIR|FILE ...]
//
// Folders are searched for .mid/.midi/.kar/.rmi files, depth first. With no file or folder the
// corpus is the benchmark's own, written at start-up by the project's writer into
// BUILD/notes_corpus: 36 songs from 4 KB to 3 MB, format 1, 6 to 19 tracks with melody, bass,
// chords, a pad with controller automation, arpeggios, drums, a lyrics track, tempo changes and
// running status. scripts/midi-corpus.sh DIR gathers real MIDI files from Debian packages.
// The last line is one JSON object with the figures.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/WholeFile.h"
#include "engine/core/BuildPaths.h"
#include "engine/core/Log.h"
#include "game/notes/AllNoteOns.h"
#include "game/notes/BinaryContentFile.h"
#include "game/notes/MidiWriter.h"
#include "game/notes/NoteGeneration.h"

#ifdef TILTRUN_HAVE_LIBSMF
#include <smf.h>
#endif

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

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
  std::vector<std::string> paths;
  std::size_t bytes = 0;
  std::size_t largest = 0;
  std::size_t smallest = static_cast<std::size_t>(-1);
};

bool WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The benchmark's own songs, written once per run into BUILD/notes_corpus.
std::vector<std::string> OwnCorpus() {
  const std::filesystem::path dir = std::filesystem::path(TILTRUN_BINARY_DIR) / "notes_corpus";
  std::filesystem::create_directories(dir);
  std::vector<std::string> paths;
  constexpr int kFiles = 36;
  for (int i = 0; i < kFiles; ++i) {
    const double target = 4096.0 * std::pow(768.0, i / double(kFiles - 1));  // 4 KB to 3 MB
    const Bytes song = MakeSong(static_cast<std::size_t>(target), i / 3, 1000 + static_cast<std::uint64_t>(i));
    char name[32];
    std::snprintf(name, sizeof name, "song%02d.mid", i);
    const std::string path = (dir / name).string();
    if (!WriteFile(path, song)) {
      std::fprintf(stderr, "notes_bench: cannot write %s\n", path.c_str());
      std::exit(1);
    }
    paths.push_back(path);
  }
  return paths;
}

bool IsMidiName(const std::filesystem::path& p) {
  std::string ext = p.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".mid" || ext == ".midi" || ext == ".kar" || ext == ".rmi";
}

// Files as given, folders searched for MIDI files (sorted, so runs compare).
std::vector<std::string> Gather(const std::vector<std::string>& args) {
  std::vector<std::string> paths;
  for (const std::string& arg : args) {
    std::error_code ec;
    if (std::filesystem::is_directory(arg, ec)) {
      std::vector<std::string> found;
      for (auto it = std::filesystem::recursive_directory_iterator(arg, ec);
           !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec) && IsMidiName(it->path())) found.push_back(it->path().string());
      }
      std::sort(found.begin(), found.end());
      paths.insert(paths.end(), found.begin(), found.end());
    } else if (std::filesystem::is_regular_file(arg, ec)) {
      paths.push_back(arg);
    } else {
      std::fprintf(stderr, "notes_bench: %s is neither a file nor a folder\n", arg.c_str());
      std::exit(2);
    }
  }
  return paths;
}

// The whole file, as a reader of files on disk gets it.
Bytes ReadFile(const std::string& path) { return ReadWholeFile(path.c_str()); }

struct Result {
  std::string name;
  double seconds = 0;  // median pass over the corpus
  std::size_t failed = 0;
  std::size_t notes = 0;  // note-ons (or game notes) found in one pass
  bool ran = false;
};

// One reader's job: a pass over the whole corpus, returning the files that failed and adding up
// the note-ons (or game notes) it found.
struct Job {
  std::string name;
  std::function<std::size_t(std::size_t&)> pass;
};

// The jobs' passes in turn, round after round, each round starting at the next job: this machine
// has slow spells of a few seconds, and in turn they fall on every reader alike instead of on
// whichever ran alone then. In a round a job makes passes for a fifth of minTime (at least one);
// once it has made three passes and spent minTime it sits the further rounds out. The median pass
// counts.
std::vector<Result> TimeInTurn(const std::vector<Job>& jobs, double minTime) {
  struct Timing {
    std::vector<double> times;
    double spent = 0;
    Result r;
  };
  std::vector<Timing> timing(jobs.size());
  auto enough = [minTime](const Timing& t) { return t.times.size() >= 3 && t.spent >= minTime; };
  for (std::size_t round = 0;; ++round) {
    bool ran = false;
    for (std::size_t k = 0; k < jobs.size(); ++k) {
      const std::size_t j = (k + round) % jobs.size();
      Timing& t = timing[j];
      double slice = 0;
      while (!enough(t) && (slice == 0 || slice < minTime / 5)) {
        std::size_t notes = 0;
        const auto t0 = Clock::now();
        t.r.failed = jobs[j].pass(notes);
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        t.times.push_back(seconds);
        t.spent += seconds;
        slice += seconds;
        t.r.notes = notes;
        ran = true;
      }
    }
    if (!ran) break;
  }
  std::vector<Result> results;
  for (std::size_t j = 0; j < jobs.size(); ++j) {
    Timing& t = timing[j];
    std::sort(t.times.begin(), t.times.end());
    t.r.name = jobs[j].name;
    t.r.ran = true;
    t.r.seconds = t.times[t.times.size() / 2];
    results.push_back(t.r);
  }
  return results;
}

// Times mido over the corpus in one pass inside python (interpreter start-up excluded).
Result RunMido(const Corpus& c) {
  Result r;
  r.name = "mido";
  const std::string script = std::string(TILTRUN_BINARY_DIR) + "/notes_corpus_mido.py";
  std::ofstream(script) << "import sys, time, mido\n"
                           "paths = sys.argv[1:]\n"
                           "failed = 0\n"
                           "notes = 0\n"
                           "t0 = time.perf_counter()\n"
                           "for p in paths:\n"
                           "    try:\n"
                           "        mid = mido.MidiFile(p, clip=True)\n"
                           "        t = 0.0\n"
                           "        ons = []\n"
                           "        for msg in mid:\n"
                           "            t += msg.time\n"
                           "            if msg.type == 'note_on' and msg.velocity > 0:\n"
                           "                ons.append(t)\n"
                           "        notes += len(ons)\n"
                           "    except Exception:\n"
                           "        failed += 1\n"
                           "print(time.perf_counter() - t0, failed, notes)\n";
  const std::string list = std::string(TILTRUN_BINARY_DIR) + "/notes_corpus_mido.txt";
  {
    std::ofstream out(list);
    for (const std::string& p : c.paths) out << p << "\n";
  }
  const std::string cmd = "xargs -d '\\n' -a '" + list + "' /usr/bin/python3 '" + script + "'";
  FILE* pipe = popen(cmd.c_str(), "r");
  if (pipe == nullptr) return r;
  double secs = -1;
  std::size_t failed = 0, notes = 0;
  if (std::fscanf(pipe, "%lf %zu %zu", &secs, &failed, &notes) == 3 && secs > 0) {
    r.seconds = secs;
    r.failed = failed;
    r.notes = notes;
    r.ran = true;
  }
  pclose(pipe);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  bool mido = true;
  bool libsmf = true;
  double minTime = 1.0;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--no-mido")) {
      mido = false;
    } else if (!std::strcmp(argv[i], "--no-libsmf")) {
      libsmf = false;
    } else if (!std::strcmp(argv[i], "--min-time") && i + 1 < argc) {
      minTime = std::atof(argv[++i]);
    } else if (argv[i][0] == '-') {
      std::fprintf(stderr, "usage: notes_bench [--min-time S] [--no-mido] [--no-libsmf] [DIR|FILE ...]\n");
      return 2;
    } else {
      args.emplace_back(argv[i]);
    }
  }
  engine::Log::SetEcho(false);  // warnings about damaged files are counted, not printed
#ifdef TILTRUN_HAVE_LIBSMF
  // libsmf reports every oddity through glib's log; keep the output readable.
  g_log_set_default_handler([](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
#endif
  Corpus c;
  c.paths = args.empty() ? OwnCorpus() : Gather(args);
  if (c.paths.empty()) {
    std::fprintf(stderr, "notes_bench: no MIDI files found\n");
    return 1;
  }
  for (const std::string& p : c.paths) {
    const std::size_t n = ReadFile(p).size();
    c.bytes += n;
    c.largest = std::max(c.largest, n);
    c.smallest = std::min(c.smallest, n);
  }
  std::printf("corpus: %zu files, %.2f MB (%zu to %zu bytes)%s\n", c.paths.size(), c.bytes / 1e6, c.smallest, c.largest,
              args.empty() ? ", the benchmark's own" : "");

  std::vector<Job> jobs;
  jobs.push_back({"all events", [&](std::size_t& notes) {
                    std::size_t failed = 0;
                    for (const std::string& p : c.paths) {
                      const BinaryContentFile file(ReadFile(p));
                      if (!file.IsValid()) ++failed;
                      notes += AllNoteOns(file).size();
                    }
                    return failed;
                  }});
  jobs.push_back({"game path", [&](std::size_t& notes) {
                    std::size_t failed = 0;
                    for (const std::string& p : c.paths) {
                      NoteGeneration::GetNotes(
                          ReadFile(p), NoteTab::Easy,
                          [&](std::shared_ptr<NoteList> list, float) { notes += list->size(); },
                          [&](const std::string&) { ++failed; });
                    }
                    return failed;
                  }});
#ifdef TILTRUN_HAVE_LIBSMF
  if (libsmf) {
    jobs.push_back({"libsmf", [&](std::size_t& notes) {
                      std::size_t failed = 0;
                      double sum = 0;
                      for (const std::string& p : c.paths) {
                        const Bytes bytes = ReadFile(p);
                        smf_t* smf = smf_load_from_memory(bytes.data(), static_cast<int>(bytes.size()));
                        if (smf == nullptr) {
                          ++failed;
                          continue;
                        }
                        smf_event_t* ev;
                        while ((ev = smf_get_next_event(smf)) != nullptr) {
                          if (ev->midi_buffer_length == 3 && (ev->midi_buffer[0] & 0xF0) == 0x90 &&
                              ev->midi_buffer[2] > 0) {
                            sum += ev->time_seconds;
                            ++notes;
                          }
                        }
                        smf_delete(smf);
                      }
                      if (sum < 0) std::printf("?");  // keeps the sum alive
                      return failed;
                    }});
  }
#else
  (void)libsmf;
  std::printf("libsmf: not built in (Debian libsmf-dev)\n");
#endif
  std::vector<Result> rows = TimeInTurn(jobs, minTime);
  if (mido) {
    Result m = RunMido(c);
    if (m.ran) {
      rows.push_back(m);
    } else {
      std::printf("mido: could not run /usr/bin/python3 with mido (Debian python3-mido)\n");
    }
  }

  const double ours = rows[0].seconds;
  std::printf("\n%-11s %12s %10s %10s %8s %12s\n", "reader", "files/s", "MB/s", "note-ons", "failed", "all events");
  for (const Result& r : rows) {
    std::printf("%-11s %12.1f %10.1f %10zu %8zu", r.name.c_str(), c.paths.size() / r.seconds, c.bytes / 1e6 / r.seconds,
                r.notes, r.failed);
    if (r.name == "libsmf" || r.name == "mido") std::printf(" %11.1fx", r.seconds / ours);
    std::printf("\n");
  }
  std::printf("(the game path counts Easy notes; the last column: how many times faster \"all events\" is)\n");
  auto mbps = [&](const char* name) {
    for (const Result& r : rows)
      if (r.name == name) return c.bytes / 1e6 / r.seconds;
    return 0.0;
  };
  // Whether this run met them (figures move with the machine's load: see README's Measuring table).
  auto verdict = [](double got, double goal) { return got >= goal ? "met" : "NOT met"; };
  std::printf("goal: all events >= 100 MB/s on real files (%s in this run)\n", verdict(mbps("all events"), 100));
  std::printf(
      "{\"files\":%zu,\"bytes\":%zu,\"all_events_mb_s\":%.1f,\"game_path_mb_s\":%.1f,\"files_per_s\":%.1f,"
      "\"libsmf_mb_s\":%.2f,\"mido_mb_s\":%.3f}\n",
      c.paths.size(), c.bytes, mbps("all events"), mbps("game path"), c.paths.size() / rows[0].seconds, mbps("libsmf"),
      mbps("mido"));
  return 0;
}
