/*
 * Checks a list of MIDI files, renders each to an MP3 with its note file beside it, and writes a
 * song table and a JSON catalog for the set. BuildCatalog gathers the problems of the whole input
 * before it creates the output folder, so one run reports them together. Worker threads then take
 * songs from a shared counter and run BuildOne, each writing only to its own Job. Results are read
 * after the threads are joined, and the table and catalog are written only when no song has
 * failed.
 */
#include "tools/songforge/CatalogBuilder.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "engine/core/Log.h"
#include "tools/songforge/FileUtil.h"
#include "tools/songforge/MidiSummary.h"
#include "tools/songforge/SongName.h"

namespace songforge {
namespace {

// In seconds.
constexpr double kLongestSong = 20 * 60;

// The source, MIDI bytes and summary are filled before the threads start; a non-empty error
// afterwards marks the song as failed.
struct Job {
  std::filesystem::path source;
  std::vector<uint8_t> midi;
  MidiSummary summary;
  CatalogEntry entry;
  std::string error;
};

std::string Lower(std::string s) {
  // The cast matters because tolower is undefined for negative char values other than EOF.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

double Round(double v, double unit) { return std::round(v / unit) * unit; }

// The MIDI is rendered once and only the finishing and encoding are repeated. The worker ignores
// the return value, so a failure is noticed only through job.error.
bool BuildOne(Job& job, const BuildOptions& options) {
  std::vector<float> raw;
  if (!RenderRaw(job.midi, job.summary.lastNoteOffSeconds, options.render, raw, job.error)) return false;
  // The options are shared by all threads, so the title and the lowered ceiling go into local
  // copies.
  Mp3Options mp3 = options.mp3;
  mp3.title = job.entry.name;
  const std::filesystem::path mp3Path = options.outDir / (job.entry.name + ".mp3");
  const LoudnessTarget& target = options.render.loudness;
  RenderOptions render = options.render;
  Pcm pcm;
  LoudnessFigures heard;
  // Encoding moves the peaks a little: measure the MP3 itself, and where its true peak is over
  // the ceiling, limit lower and encode again.
  for (int attempt = 0;; ++attempt) {
    pcm = FinishAudio(raw, render.sampleRate, job.summary.lastNoteOffSeconds, render);
    if (!EncodeMp3(pcm, mp3Path, mp3, job.error)) return false;
    if (!MeasureMp3(mp3Path, heard, job.error)) return false;
    if (heard.truePeakDbtp <= target.truePeakDbtp) break;
    // This is the fifth encode, as attempts count from 0.
    if (attempt == 4) {
      char why[160];
      std::snprintf(why, sizeof why, "%s: true peak %.2f dBTP stays above %.1f dBTP", job.entry.name.c_str(),
                    heard.truePeakDbtp, target.truePeakDbtp);
      job.error = why;
      return false;
    }
    // Lowers the ceiling by the overshoot plus 0.2 dB, so each retry drops it by more than 0.2.
    // With a target of -1.0 and a measured peak of -0.6 it falls by 0.6. The drops add up over the
    // attempts.
    render.sampleCeilingDbfs -= heard.truePeakDbtp - target.truePeakDbtp + 0.2;
  }
  // A loudness miss is only logged and the song is kept, unlike a peak over the ceiling.
  if (std::fabs(heard.integratedLufs - target.integratedLufs) > 0.5) {
    char why[160];
    std::snprintf(why, sizeof why, "%s: %.1f LUFS integrated, more than 0.5 LU from the %.1f LUFS of every song",
                  job.entry.name.c_str(), heard.integratedLufs, target.integratedLufs);
    engine::Log::Warning(why);
  }
  // The note file is the input MIDI byte for byte, written only once the MP3 has passed.
  if (!WriteFileAtomic(options.outDir / (job.entry.name + ".bin"), job.midi, job.error)) return false;
  job.entry.frames = pcm.Frames();
  job.entry.sampleRate = pcm.sampleRate;
  job.entry.seconds = pcm.Seconds();
  job.entry.lufs = heard.integratedLufs;
  job.entry.truePeak = heard.truePeakDbtp;
  char line[320];
  std::snprintf(line, sizeof line,
                "%s: %.3f s, %.1f bpm, notes end at %.3f s, %.1f LUFS integrated, true peak %.2f dBTP -> %s.mp3",
                job.entry.name.c_str(), job.entry.seconds, job.entry.bpm, job.entry.notesEnd, job.entry.lufs,
                job.entry.truePeak, job.entry.name.c_str());
  engine::Log::Info(line);
  return true;
}

}  // namespace

// Sets out only on success, and then it ends in a slash so that a file name can be appended
// directly.
bool NormalizeBaseUrl(const std::string& url, std::string& out, std::string& error) {
  if (url.empty()) {
    error = "the base URL is empty";
    return false;
  }
  for (char c : url) {
    const auto u = static_cast<unsigned char>(c);
    // Compared as unsigned, since bytes from 0x80 up could be negative as plain char and be
    // rejected here.
    if (u <= 0x20 || u == 0x7F) {
      error = "the base URL holds white space or a control character";
      return false;
    }
  }
  const size_t scheme = url.find("://");
  // Position 0 means nothing stands before the "://". Which scheme it is does not matter.
  if (scheme == std::string::npos || scheme == 0) {
    error = "the base URL has no scheme (like http://): " + url;
    return false;
  }
  if (Lower(url).find(".mp3") != std::string::npos) {
    error = "the base URL holds \".mp3\", which the game would also replace when it makes the note file's link: " + url;
    return false;
  }
  out = url;
  if (out.back() != '/') out.push_back('/');
  return true;
}

// Fields are not escaped, so a tab or line break in a name or link would break its row.
std::string SongTableText(const std::vector<CatalogEntry>& entries) {
  std::string text =
      "song number\tsong name, also its file name\taudio link; the note file is the same link ending .bin\n";
  text += "Index\tName\tLink\n";
  for (const CatalogEntry& e : entries) {
    text += std::to_string(e.index) + "\t" + e.name + "\t" + e.link + "\n";
  }
  return text;
}

std::string CatalogJson(const std::vector<CatalogEntry>& entries, const std::string& baseUrl) {
  // The ordered type keeps the keys in the order written below.
  nlohmann::ordered_json songs = nlohmann::ordered_json::array();
  for (const CatalogEntry& e : entries) {
    songs.push_back({{"index", e.index},
                     {"name", e.name},
                     {"seconds", Round(e.seconds, 1e-6)},
                     {"bpm", Round(e.bpm, 0.01)},
                     {"frames", e.frames},
                     {"sampleRate", e.sampleRate},
                     {"mp3", e.name + ".mp3"},
                     {"bin", e.name + ".bin"},
                     {"link", e.link}});
  }
  nlohmann::ordered_json doc = {{"baseUrl", baseUrl}, {"songs", songs}};
  return doc.dump(2) + "\n";
}

// On a failed check entries stays empty, but after a failed render it also holds the failed songs,
// so use it only when the result is true.
bool BuildCatalog(const BuildOptions& input, std::vector<CatalogEntry>& entries, std::string& error) {
  entries.clear();
  BuildOptions options = input;
  std::vector<std::string> problems;

  std::string baseUrl;
  if (!NormalizeBaseUrl(options.baseUrl, baseUrl, error)) problems.push_back(error);
  if (options.midiFiles.empty()) problems.push_back("no MIDI files given");
  if (options.render.soundfont.empty()) options.render.soundfont = FindSoundfont();
  if (!CanRender()) {
    std::string why;
    Pcm unused;
    // Called with no music, only to get the reason why rendering is unavailable.
    RenderMidi({}, 0, options.render, unused, why);
    problems.push_back(why);
  } else if (options.render.soundfont.empty()) {
    problems.push_back("no General MIDI soundfont found (install fluid-soundfont-gm or pass --soundfont FILE)");
  } else if (!std::filesystem::is_regular_file(options.render.soundfont)) {
    problems.push_back("soundfont not found: " + options.render.soundfont);
  }

  std::vector<Job> jobs(options.midiFiles.size());
  std::set<std::string> seen;
  for (size_t i = 0; i < jobs.size(); ++i) {
    Job& job = jobs[i];
    job.source = options.midiFiles[i];
    const std::string file = job.source.string();
    const std::string name = job.source.stem().string();
    const std::string why = SongNameProblem(name);
    if (!why.empty()) {
      problems.push_back(file + ": cannot be a song: " + why);
      continue;
    }
    // Catches names equal but for case, and equal names from different folders, since both would
    // claim the same output names. A name stays taken even if its file fails a later check.
    if (!seen.insert(Lower(name)).second) {
      problems.push_back(file + ": a second song named " + name + " (names must differ in more than case)");
      continue;
    }
    std::string readError;
    if (!ReadFile(job.source, job.midi, readError)) {
      problems.push_back(readError);
      continue;
    }
    if (!ReadMidiSummary(job.midi, job.summary, readError)) {
      problems.push_back(file + ": " + readError);
      continue;
    }
    if (job.summary.format == 2) {
      problems.push_back(file + ": MIDI format 2 (independent patterns) cannot be played as one song");
      continue;
    }
    if (job.summary.noteCount == 0 || job.summary.lastNoteOffSeconds <= 0) {
      problems.push_back(file + ": the MIDI file plays no notes");
      continue;
    }
    if (job.summary.lastNoteOffSeconds > kLongestSong) {
      problems.push_back(file + ": longer than 20 minutes");
      continue;
    }
    // Numbers follow the input order from 1. They have no gaps, because one rejected file stops
    // the whole build.
    job.entry.index = static_cast<int>(i) + 1;
    job.entry.name = name;
    job.entry.link = baseUrl + name + ".mp3";
    job.entry.bpm = job.summary.InitialBpm();
    job.entry.notesEnd = job.summary.lastNoteOffSeconds;
  }
  if (!problems.empty()) {
    // A bad base URL has already left its message in error and is also in the list, so without
    // clearing it would appear twice.
    error.clear();
    for (const std::string& p : problems) error += (error.empty() ? "" : "\n") + p;
    return false;
  }

  std::error_code ec;
  std::filesystem::create_directories(options.outDir, ec);
  if (ec) {
    error = "cannot create " + options.outDir.string() + ": " + ec.message();
    return false;
  }

  // hardware_concurrency may return 0 when the count is unknown.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  // No more threads than songs: 3 songs on 8 cores use 3 workers.
  const size_t workers = std::min<size_t>(jobs.size(), options.jobs > 0 ? static_cast<size_t>(options.jobs) : cores);
  std::atomic<size_t> next{0};
  auto work = [&] {
    // The atomic increment gives each index to one thread. A failed song does not stop the others.
    for (size_t i = next++; i < jobs.size(); i = next++) BuildOne(jobs[i], options);
  };
  std::vector<std::thread> threads;
  // Starts at 1 because the calling thread is a worker too.
  for (size_t w = 1; w < workers; ++w) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();

  error.clear();
  // Going through jobs rather than finishing order keeps entries and messages in input order.
  for (const Job& job : jobs) {
    if (!job.error.empty()) error += (error.empty() ? "" : "\n") + job.source.string() + ": " + job.error;
    entries.push_back(job.entry);
  }
  if (!error.empty()) return false;
  if (!WriteFileAtomic(options.outDir / "song.txt", SongTableText(entries), error)) return false;
  if (!WriteFileAtomic(options.outDir / "catalog.json", CatalogJson(entries, baseUrl), error)) return false;
  return true;
}

}  // namespace songforge
